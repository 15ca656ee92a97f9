"""A small Tk window filled with one colour, titled from the command line."""

import sys
import tkinter

title, colour = sys.argv[1], sys.argv[2]
root = tkinter.Tk()
root.title(title)
root.geometry("320x200")
root.configure(background=colour)
root.mainloop()
