// libFuzzer's mutator for the sway tree target. Byte changes alone seldom spell a member of a
// node, so the reader would see little but JSON errors: most of the time an input is read as
// JSON (any other as an empty object), one of its objects gets a member of sway's or loses one,
// and the tree is written back as the reply's text; otherwise libFuzzer changes the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace velvane::fuzz {
namespace {

using nlohmann::json;
using Random = std::minstd_rand;

template <class T, std::size_t N>
const T& pick(Random& random, const T (&choices)[N]) {
    return choices[random() % N];
}

// Mostly small integers, which ids in a focus list can name; else the edges of the ranges the
// reader checks (int, a pid, an id) and values past them.
json integer(Random& random) {
    constexpr std::int64_t kInt = std::numeric_limits<int>::max();
    static const std::int64_t edges[] = {kInt,     -kInt - 1, kInt + 1, -kInt - 2,
                                         std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min()};
    switch (random() % 8) {
        case 0: return std::numeric_limits<std::uint64_t>::max();
        case 1:
        case 2: return pick(random, edges);
        default: return static_cast<int>(random() % 5);
    }
}

json text(Random& random) {
    static const char* const texts[] = {"xdg_shell", "xwayland", "floating_con", "con", "",
                                        "\xc3\xa9"};
    return pick(random, texts);
}

json any_value(Random& random) {
    switch (random() % 7) {
        case 0: return nullptr;
        case 1: return integer(random);
        case 2: return text(random);
        case 3: return random() % 2 == 0;
        case 4: return 0.5;
        case 5: return json::array();
        default: return json::object();
    }
}

json node(Random& random);

// A value of the kind sway gives the member.
json typical(const std::string& key, Random& random) {
    if (key == "focused") return random() % 2 == 0;
    if (key == "rect" || key == "deco_rect" || key == "window_rect") {
        json box = json::object();
        for (const char* side : {"x", "y", "width", "height"}) box[side] = integer(random);
        return box;
    }
    if (key == "nodes" || key == "floating_nodes") return json::array({node(random)});
    if (key == "focus") return json::array({integer(random)});
    if (key == "window_properties") {
        json properties = json::object();
        properties["class"] = text(random);
        return properties;
    }
    for (const char* number : {"id", "pid", "x", "y", "width", "height"}) {
        if (key == number) return integer(random);
    }
    return text(random);
}

// A container with only its id, or one with every member sway gives a window's.
json node(Random& random) {
    json child = json::object();
    child["id"] = integer(random);
    if (random() % 2 == 0) return child;
    for (const char* key : {"shell", "focused", "rect", "deco_rect", "window_rect"}) {
        child[key] = typical(key, random);
    }
    return child;
}

void collect_objects(json& value, std::vector<json*>& objects) {
    if (value.is_object()) objects.push_back(&value);
    if (value.is_structured()) {
        for (json& item : value) collect_objects(item, objects);
    }
}

void change_one_object(json& tree, Random& random) {
    static const char* const keys[] = {
        "id", "pid", "name", "app_id", "shell", "type", "focus", "focused", "rect", "deco_rect",
        "window_rect", "nodes", "floating_nodes", "window_properties",
        "foreign_toplevel_identifier", "x", "y", "width", "height", "class"};
    std::vector<json*> objects;
    collect_objects(tree, objects);
    if (objects.empty()) {
        tree = json::object();
        objects.push_back(&tree);
    }
    json& object = *objects[random() % objects.size()];
    if (!object.empty() && random() % 5 == 0) {
        auto member = object.begin();
        std::advance(member, random() % object.size());
        object.erase(member);
        return;
    }
    const std::string key = pick(random, keys);
    object[key] = random() % 4 == 0 ? any_value(random) : typical(key, random);
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    using namespace velvane::fuzz;
    Random random(seed);
    if (random() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
    json tree = json::parse(data, data + size, nullptr, false);
    if (tree.is_discarded()) tree = json::object();
    change_one_object(tree, random);
    const std::string reply = tree.dump(-1, ' ', false, json::error_handler_t::replace);
    if (reply.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, reply.data(), reply.size());
    return reply.size();
}
