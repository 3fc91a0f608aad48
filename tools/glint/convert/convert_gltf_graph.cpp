#include "tools/glint/convert/convert_gltf_graph.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/regular_file.h"

namespace {

// Larger JSON is left to the importer and the fence around it.
constexpr uint64_t MAX_SCANNED_BYTES = uint64_t{1} << 30;

// The whole file, if it is a regular file of a size worth scanning.
bool read_file(const char* path, std::string* bytes) {
    FILE* const stream = open_regular_file(path, nullptr);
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

// How a node is named as a child or a scene's root: by its index in the
// "nodes" array (glTF 2.0), or by its key in the "nodes" object (glTF 1.0);
// neither for anything else.
struct Reference {
    int64_t index = -1;
    std::string name;
    bool named = false;
};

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

    // A string as JSON reads it, escapes decoded: the library finds
    // "nodes" spelt "node\u0073" as well, and so must the scan.
    bool string(std::string* out) {
        if (!take('"')) return false;
        out->clear();
        while (p_ < end_ && *p_ != '"') {
            if (*p_ != '\\') {
                out->push_back(*p_++);
                continue;
            }
            if (++p_ >= end_) return false;
            const char escape = *p_++;
            switch (escape) {
                case 'b': out->push_back('\b'); break;
                case 'f': out->push_back('\f'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'u':
                    if (!code_point(out)) return false;
                    break;
                default: out->push_back(escape); break;  // \" \\ \/
            }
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

    // An array of references to nodes, [1, 2, 3] (glTF 2.0's indices) or
    // ["a", "b"] (glTF 1.0's names). An element that is neither (-1, 1.5,
    // an object) is kept as no reference rather than failing the scan: the
    // library skips such an element and expands the others.
    bool references(std::vector<Reference>* out) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            Reference reference;
            const char* const start = p_;
            int64_t value = 0;
            if (peek('"')) {
                if (!string(&reference.name)) return false;
                reference.named = true;
            } else if (integer(&value) && (peek(',') || peek(']'))) {
                reference.index = value < 0 ? -1 : value;
            } else {
                p_ = start;
                if (!skip_value()) return false;
            }
            out->push_back(std::move(reference));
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
    // The four hex digits after \u (and a low surrogate's after a high
    // one), as UTF-8.
    bool hex4(uint32_t* value) {
        if (end_ - p_ < 4) return false;
        uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            result = result * 16 + static_cast<uint32_t>(digit);
        }
        *value = result;
        return true;
    }
    bool code_point(std::string* out) {
        uint32_t c = 0;
        if (!hex4(&c)) return false;
        if (c >= 0xD800 && c < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* const back = p_;
            p_ += 2;
            uint32_t low = 0;
            if (hex4(&low) && low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            } else {
                p_ = back;
            }
        }
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (c >> 18)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        return true;
    }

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
    // The first node (or scene, as -1) that names something other than
    // one of the file's nodes; -2 when none does.
    int64_t stray_reference = -2;
    // A top-level key ("nodes" or "scenes") the file gives more than once:
    // which of them the library reads is not ours to guess, and glTF keeps
    // every key of an object unique, so such a file is refused.
    const char* repeated_key = nullptr;
    // What a message calls each node: its index, or its glTF 1.0 name.
    std::vector<std::string> labels;
};

// The nodes as written: a list (glTF 2.0) or an object of named nodes
// (glTF 1.0), their children as the file names them.
struct WrittenNodes {
    std::vector<std::vector<Reference>> children;
    std::vector<std::string> names;  // glTF 1.0: each node's key
    bool by_name = false;
};

bool read_node(JsonScan* scan, WrittenNodes* nodes) {
    nodes->children.emplace_back();
    return scan->object([&](const std::string& field) {
        return field == "children" && scan->peek('[') && scan->references(&nodes->children.back());
    });
}

// The scenes' roots, from a list of scenes or an object of named ones.
bool read_scene(JsonScan* scan, std::vector<Reference>* roots) {
    return scan->object(
        [&](const std::string& field) { return field == "nodes" && scan->peek('[') && scan->references(roots); });
}

// The index a reference names, or -1.
int64_t resolve(const Reference& reference, const WrittenNodes& nodes,
                const std::unordered_map<std::string, int64_t>& by_name) {
    if (!nodes.by_name) return reference.named ? -1 : reference.index;
    if (!reference.named) return -1;
    const auto found = by_name.find(reference.name);
    return found == by_name.end() ? -1 : found->second;
}

// False when the JSON is not what the scan follows.
bool read_graph(const std::string& json, Graph* graph) {
    JsonScan scan(json);
    WrittenNodes nodes;
    std::vector<Reference> scene_roots;
    bool scenes_read = false;
    bool nodes_seen = false, scenes_seen = false;
    const bool read = scan.object([&](const std::string& key) {
        bool* seen = key == "nodes" ? &nodes_seen : key == "scenes" ? &scenes_seen : nullptr;
        if (seen != nullptr && *seen) {
            graph->repeated_key = key == "nodes" ? "nodes" : "scenes";
            return false;  // skipped; the file is refused once read
        }
        if (seen != nullptr) *seen = true;
        if (key == "nodes" && scan.peek('[')) {
            graph->nodes_read = scan.array([&] { return read_node(&scan, &nodes); });
            return graph->nodes_read;
        }
        if (key == "nodes" && scan.peek('{')) {
            nodes.by_name = true;
            graph->nodes_read = scan.object([&](const std::string& name) {
                nodes.names.push_back(name);
                return read_node(&scan, &nodes);
            });
            return graph->nodes_read;
        }
        if (key == "scenes" && scan.peek('[')) {
            scenes_read = scan.array([&] { return read_scene(&scan, &scene_roots); });
            return scenes_read;
        }
        if (key == "scenes" && scan.peek('{')) {
            scenes_read = scan.object([&](const std::string&) { return read_scene(&scan, &scene_roots); });
            return scenes_read;
        }
        return false;
    });
    if (!read || !graph->nodes_read || graph->repeated_key != nullptr) return false;
    // A name given twice names its first node, as a lookup in order finds.
    std::unordered_map<std::string, int64_t> by_name;
    for (size_t n = 0; n < nodes.names.size(); ++n) by_name.emplace(nodes.names[n], static_cast<int64_t>(n));
    const int64_t count = static_cast<int64_t>(nodes.children.size());
    graph->children.resize(nodes.children.size());
    for (int64_t n = 0; n < count; ++n) {
        graph->labels.push_back(nodes.by_name ? "'" + nodes.names[static_cast<size_t>(n)] + "'" : std::to_string(n));
        for (const Reference& reference : nodes.children[static_cast<size_t>(n)]) {
            const int64_t child = resolve(reference, nodes, by_name);
            if ((child < 0 || child >= count) && graph->stray_reference == -2) graph->stray_reference = n;
            graph->children[static_cast<size_t>(n)].push_back(child);
        }
    }
    std::vector<int64_t> roots;
    for (const Reference& reference : scene_roots) {
        const int64_t root = resolve(reference, nodes, by_name);
        if ((root < 0 || root >= count) && graph->stray_reference == -2) graph->stray_reference = -1;
        roots.push_back(root);
    }
    if (graph->stray_reference != -2) return true;
    if (scenes_read && !roots.empty()) {
        // Every scene counts, whichever the importer takes.
        graph->roots = std::move(roots);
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

// The library tries its glTF readers on any file no other reader claims by
// name, and they take a file by what it holds: binary glTF's magic, or
// JSON. So the file's name decides nothing here.
bool gltf_json_of(const char* path, std::string* json) {
    std::string file;
    if (!read_file(path, &file)) return false;
    if (file.compare(0, 4, "glTF") == 0) return glb_json(file, json);
    size_t first = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    first = file.find_first_not_of(" \t\r\n", first);
    if (first == std::string::npos || file[first] != '{') return false;
    file.erase(0, first);
    *json = std::move(file);
    return true;
}

}  // namespace

bool check_gltf_node_graph(const char* path, std::string* error) {
    std::string json;
    if (!gltf_json_of(path, &json)) return true;
    Graph graph;
    if (!read_graph(json, &graph)) {
        if (graph.repeated_key == nullptr) return true;
        *error = std::string("the file gives its \"") + graph.repeated_key + "\" more than once";
        return false;
    }
    if (graph.stray_reference == -1) {
        *error = "a scene names a root node the file does not have";
        return false;
    }
    if (graph.stray_reference >= 0) {
        *error = "node " + graph.labels[static_cast<size_t>(graph.stray_reference)] +
                 " names a child the file does not have";
        return false;
    }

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
                // A loop, in whichever scene: its nodes would expand without
                // end where the library follows it, and past it the rest of
                // the graph would go uncounted.
                if (state[child] == 1) {
                    *error = "node " + graph.labels[child] + " is its own descendant (the node tree loops)";
                    return false;
                }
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
