"""
Python bindings for velvane library

The velvane library solves the problem of working with a graphical shell on different operating systems.
"""
from __future__ import annotations
import numpy
import numpy.typing
import typing
from . import geometry
from . import exceptions
__all__: list[str] = ['Finder', 'Window', 'exceptions', 'geometry', 'get_finder']
class Window:
    """
    Interface representing an application window
    """
    def close(self) -> None:
        """
        Close the window
        """
    def get_class_name(self) -> str:
        """
        Get the window class (the application id on Wayland)
        
        Returns:
            str: Window class, empty if the window has none
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def get_max_size(self) -> geometry.Size:
        """
        Get max window size
        
        Returns:
            Size: Max window dimensions
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_min_size(self) -> geometry.Size:
        """
        Get min window size
        
        Returns:
            Size: Min window dimensions
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_points(self) -> geometry.QuadPoints:
        """
        Get all points associated with the window
        
        Returns:
            velvane.geometry.QuadPoints: QuadPoints object with all points
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_process_id(self) -> int:
        """
        Get the window process id
        
        Returns:
            int: process id
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_screenshot(self) -> numpy.typing.NDArray[numpy.uint8]:
        """
        Get current window image
        
        Returns:
            ndarray: image in ndarray
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_size(self) -> geometry.Size:
        """
        Get current window size
        
        Returns:
            Size: Current window dimensions
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def get_title(self) -> str:
        """
        Get the window title
        
        Returns:
            str: Window title
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def is_active(self) -> bool:
        """
        Is the window active (has the keyboard focus)
        
        Returns:
            bool: True if the window is active
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def is_always_on_top(self) -> bool:
        """
        Is the window kept above the others
        
        Returns:
            bool: True if the window is always on top
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def is_maximized(self) -> bool:
        """
        Is the window maximized
        
        Returns:
            bool: True if the window is maximized
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def is_minimized(self) -> bool:
        """
        Is the window minimized
        
        Returns:
            bool: True if the window is minimized
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def is_valid(self) -> bool:
        """
        Is window valid
        
        Returns:
            bool: is valid
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def move(self, point: geometry.Point) -> None:
        """
        Move window to specified position
        
        Args:
            point (velvane.geometry.Point): New window position
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def resize(self, size: geometry.Size) -> None:
        """
        Resize the window
        
        Args:
            size (velvane.geometry.Size): New window dimensions
        
        Raises:
            velvane.exceptions.InvalidSizeError: If size is invalid    velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def set_always_on_top(self, on_top: bool) -> None:
        """
        Keep the window above the others, or stop
        
        Args:
            on_top (bool): True to keep the window on top
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
            velvane.exceptions.PermissionDeniedException: If the desktop does not tell or allow it
        """
    def set_fullscreen(self, is_maximize: bool) -> None:
        """
        Maximize or restore the window
        
        Args:
            is_fullscreen (bool): True to window on fullscreen
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def set_minimize(self, is_minimize: bool) -> None:
        """
        Set window active state
        
        Args:
            is_minimize (bool): True to activate window
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def to_background(self) -> None:
        """
        Moved window to background
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
    def to_foreground(self) -> None:
        """
        Moved window to foreground
        
        Raises:
            velvane.exceptions.WindowDoesNotValidException: If window is invalid
        """
class Finder:
    """
    Interface for finding application windows
    """
    def get_active_window(self) -> Window:
        """
        Find the window that has the keyboard focus
        
        Returns:
            Window: Active window
        
        Raises:
            velvane.exceptions.WindowDoesNotFoundException: If no window is active
        """
    def get_all_titles(self) -> list[str]:
        """
        Get all window titles
        
        Returns:
            list[str]: Found titles
        """
    def get_all_windows(self) -> list[Window]:
        """
        Find all opened windows
        
        Returns:
            list[Window]: Found windows
        """
    def get_os(self) -> str:
        """
        Get os and graphical shell
        
        Returns:
            str: your <<os>>::<<graphical shell>>
        """
    def get_window_by_process_id(self, process_id: typing.SupportsInt | typing.SupportsIndex) -> Window:
        """
        Find window by process id
        
        Args:
            process_id (int): Window title to search for
        
        Returns:
            Window | None: Found window or null if window does not exist
        
        Raises:
            velvane.exceptions.WindowDoesNotFoundxception: If window is not found
        """
    def get_window_by_title(self, title: str) -> Window:
        """
        Find window by its title substring
        
        Args:
            title (str): Window title to search for
        
        Returns:
            Window: Found window
        
        Raises:
            velvane.exceptions.WindowDoesNotFoundxception: If window is not found
        """
def get_finder() -> Finder:
    """
    Get the window finder instance
    
    Returns:
        Finder: Instance of window finder interface
    """
