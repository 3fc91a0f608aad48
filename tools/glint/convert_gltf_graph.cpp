#include "tools/glint/convert_gltf_graph.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/regular_file.h"
#include "tools/glint/convert_import.h"

namespace {

// Larger JSON is left to the importer and the fence around it.
constexpr uint64_t MAX_SCANNED_BYTES = uint64_t{1} << 30;

bool ends_with(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[text.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
    }
    return true;
}

// The whole file, if it is a regular file of a size worth scanning.
bool read_file(const char* path, std::string* bytes) {
    FILE* const stream = open_regular_file(path, "rb", nullptr);
    if (stream == nullptr) return false;
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || static_cast<uint64_t>(status.st_size) > MAX_SCANNED_BYTES) {
        std::fclose(stream);
        return false;
    }
    bytes->resize(static_cast<size_t>(status.st_size));
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), stream));
    std::fclose(stream);
    return true;
}

// A binary glTF's JSON chunk: the 12-byte header, then the first chunk's
// length and type.
bool glb_json(const std::string& file, std::string* json) {
    auto word = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, file.data() + at, 4);
        return value;
    };
    if (file.size() < 20 || file.compare(0, 4, "glTF") != 0 || word(16) != 0x4E4F534Au) return false;
    const uint32_t length = word(12);
    if (length > file.size() - 20) return false;
    *json = file.substr(20, length);
    return true;
}

// Just enough JSON for the nodes and scenes: the values around them are
// skipped with a depth counter, never by recursion, so nesting costs no
// stack; what is read sits at a fixed depth.
class JsonScan {
public:
    explicit JsonScan(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool take(char c) {
        space();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        space();
        return p_ < end_ && *p_ == c;
    }

    // A string's bytes; escapes are kept as they stand (the keys looked
    // for have none).
    bool string(std::string* out) {
        if (!take('"')) return false;
        out->clear();
        while (p_ < end_ && *p_ != '"') {
            if (*p_ == '\\' && p_ + 1 < end_) out->push_back(*p_++);
            out->push_back(*p_++);
        }
        if (p_ >= end_) return false;
        ++p_;
        return true;
    }

    // A whole number (an index); a fraction or exponent makes it no index.
    bool integer(int64_t* value) {
        space();
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
        int64_t result = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            if (result < (int64_t{1} << 40)) result = result * 10 + (*p_ - '0');
            ++p_;
        }
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        *value = negative ? -result : result;
        return true;
    }

    bool skip_value() {
        space();
        if (p_ >= end_) return false;
        if (*p_ == '"') {
            std::string ignored;
            return string(&ignored);
        }
        if (*p_ != '{' && *p_ != '[') {
            while (p_ < end_ && std::strchr(",}] \t\r\n", *p_) == nullptr) ++p_;
            return true;
        }
        int64_t depth = 0;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"') {
                std::string ignored;
                if (!string(&ignored)) return false;
                continue;
            }
            ++p_;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    }

    // [1, 2, 3]
    bool integers(std::vector<int64_t>* out) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            int64_t value = 0;
            if (!integer(&value)) return false;
            out->push_back(value);
        } while (take(','));
        return take(']');
    }

    // Calls field(key) for each member of an object; field reads the
    // value, or returns false to have it skipped.
    template <typename Field>
    bool object(Field field) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string key;
            if (!string(&key) || !take(':')) return false;
            if (!field(key) && !skip_value()) return false;
        } while (take(','));
        return take('}');
    }

    // Calls element() for each element of an array.
    template <typename Element>
    bool array(Element element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

private:
    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    const char* p_;
    const char* end_;
};

struct Graph {
    std::vector<std::vector<int64_t>> children;  // per node
    std::vector<int64_t> roots;
    bool nodes_read = false;
};

// False when the JSON is not what the scan follows.
bool read_graph(const std::string& json, Graph* graph) {
    JsonScan scan(json);
    std::vector<int64_t> scene_roots;
    bool scenes_read = false;
    const bool read = scan.object([&](const std::string& key) {
        if (key == "nodes" && scan.peek('[')) {
            graph->nodes_read = scan.array([&] {
                graph->children.emplace_back();
                return scan.object([&](const std::string& field) {
                    return field == "children" && scan.peek('[') && scan.integers(&graph->children.back());
                });
            });
            return graph->nodes_read;
        }
        if (key == "scenes" && scan.peek('[')) {
            scenes_read = scan.array([&] {
                return scan.object([&](const std::string& field) {
                    return field == "nodes" && scan.peek('[') && scan.integers(&scene_roots);
                });
            });
            return scenes_read;
        }
        return false;
    });
    if (!read || !graph->nodes_read) return false;
    const int64_t count = static_cast<int64_t>(graph->children.size());
    for (const auto& list : graph->children) {
        for (const int64_t child : list) {
            if (child < 0 || child >= count) return false;
        }
    }
    if (scenes_read && !scene_roots.empty()) {
        // Every scene counts, whichever the importer takes.
        for (const int64_t root : scene_roots) {
            if (root < 0 || root >= count) return false;
        }
        graph->roots = std::move(scene_roots);
    } else {
        std::vector<uint8_t> named(graph->children.size(), 0);
        for (const auto& list : graph->children) {
            for (const int64_t child : list) named[static_cast<size_t>(child)] = 1;
        }
        for (int64_t n = 0; n < count; ++n) {
            if (!named[static_cast<size_t>(n)]) graph->roots.push_back(n);
        }
    }
    return true;
}

}  // namespace

bool check_gltf_node_graph(const char* path, std::string* error) {
    const std::string name = path;
    const bool text = ends_with(name, ".gltf"), binary = ends_with(name, ".glb");
    if (!text && !binary) return true;
    std::string file, json;
    if (!read_file(path, &file)) return true;
    if (binary) {
        if (!glb_json(file, &json)) return true;
    } else {
        json = std::move(file);
    }
    Graph graph;
    if (!read_graph(json, &graph)) return true;

    // Per node, the instances its subtree expands to (at most one past the
    // budget) and its depth in levels, worked out after its children: a
    // walk with a stack of its own, each node finished once.
    const size_t count = graph.children.size();
    const int64_t cap = MAX_NODE_INSTANCES + 1;
    std::vector<int64_t> size(count, 0), depth(count, 0);
    std::vector<uint8_t> state(count, 0);  // 0 not reached, 1 on the stack, 2 finished
    struct Step {
        size_t node;
        size_t next_child;
    };
    std::vector<Step> stack;
    int64_t instances = 0, deepest = 0;
    for (const int64_t root : graph.roots) {
        const size_t start = static_cast<size_t>(root);
        if (state[start] == 0) {
            stack.push_back({start, 0});
            state[start] = 1;
        }
        while (!stack.empty()) {
            Step& step = stack.back();
            const std::vector<int64_t>& children = graph.children[step.node];
            if (step.next_child < children.size()) {
                const size_t child = static_cast<size_t>(children[step.next_child++]);
                // A loop: the importer finds it and says so itself.
                if (state[child] == 1) return true;
                if (state[child] == 0) {
                    state[child] = 1;
                    stack.push_back({child, 0});
                }
                continue;
            }
            int64_t subtree = 1, levels = 0;
            for (const int64_t child : children) {
                subtree = std::min(cap, subtree + size[static_cast<size_t>(child)]);
                levels = std::max(levels, depth[static_cast<size_t>(child)]);
            }
            size[step.node] = subtree;
            depth[step.node] = levels + 1;
            state[step.node] = 2;
            stack.pop_back();
        }
        instances = std::min(cap, instances + size[start]);
        deepest = std::max(deepest, depth[start]);
    }
    if (deepest > MAX_NODE_DEPTH) {
        *error = "the scene's node tree is more than " + std::to_string(MAX_NODE_DEPTH) + " levels deep";
        return false;
    }
    if (instances > MAX_NODE_INSTANCES) {
        *error = "the scene places more than " + std::to_string(MAX_NODE_INSTANCES) + " nodes";
        return false;
    }
    return true;
}
