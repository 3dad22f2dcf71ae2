#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct cJSON;

namespace VESDKManager {

// Prints JSON text byte for byte as the JSON library's formatted printer
// prints the same tree (members one a line, indented by tabs; array elements
// on one line, separated by ", "), straight into a string and without
// building the tree: item texts and the project's track lists are printed
// many thousand at a time. The calls must describe well-formed JSON: a key
// before each value inside an object, none inside an array.
class JsonTextWriter
{
public:
    // Appends to `out`, which must outlive the writer.
    explicit JsonTextWriter(std::string *out);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the object member whose value comes next.
    void key(const char *name);
    void value(const char *text);
    void value(const std::string &text);
    void value(double number);
    // A whole tree, printed in place as the library prints it.
    void value(const cJSON *tree);

    // The formatted print of a tree; the same text as the library's.
    static std::string print(const cJSON *tree);

private:
    struct Level
    {
        bool inObject = false;
        bool empty = true;
    };

    // Separates a value from the one before it in its array.
    void beforeValue();
    void appendString(const char *text, size_t length);
    void appendNumber(double number);
    void appendTabs(size_t count);

    std::string *m_out;
    std::vector<Level> m_levels;
};

} // namespace VESDKManager
