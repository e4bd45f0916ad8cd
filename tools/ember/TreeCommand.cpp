// ember tree: loads a compiled description into an object tree, as the library loads its shared description,
// and lists the objects it made; optionally makes objects from its run-time templates too.
#include "EmberCommands.h"

#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CTemplateRecord.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace tarn;

int usage() {
    std::fprintf(stderr, "usage: ember tree <compiled description> [--make <template> <name>]...\n");
    return 2;
}

void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 of a text in quotes; quotes, backslashes and control characters escaped.
std::string quoted(const CString &text) {
    std::string out = "\"";
    for (int32_t i = 0; i < text.length(); ++i) {
        uint32_t c = text.charAt(i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else {
            appendUtf8(out, c);
        }
    }
    return out + "\"";
}

std::string plain(const CString &text) {
    std::string q = quoted(text);
    return q.substr(1, q.size() - 2);
}

// One line per object: its tag and name (the root shows as "(root)"), then its attributes in name order;
// "name" and "full-name" are left out, the tree shows them. A template holder shows its template's type.
void list(const CObject *object, int depth) {
    std::string line(static_cast<size_t>(2 * depth), ' ');
    if (object->getParent() == nullptr)
        line += "(root)";
    else
        line += plain(object->getTag()) + " " + plain(object->getName());
    if (const CTemplateRecord *record = object->getTemplateData()) {
        line += " -> template of " + plain(record->typeName());
    } else {
        for (auto &entry : object->getAttrs()) {
            if (entry.key.equals("name") || entry.key.equals("full-name"))
                continue;
            line += " " + plain(entry.key) + "=" + quoted(entry.value.getText());
        }
    }
    std::printf("%s\n", line.c_str());
    for (const CObject *child : object->getChildren())
        list(child, depth + 1);
}

int fail(CError *error) {
    CString text;
    getErrorText(error, text, true);
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (text.charAt(i) != '\r')
            appendUtf8(out, text.charAt(i));
    }
    std::fprintf(stderr, "ember tree: %s", out.c_str());
    return 1;
}

} // namespace

namespace ember {

int runTree(int argc, char **argv) {
    if (argc < 2 || (argc - 2) % 3 != 0)
        return usage();
    for (int i = 2; i < argc; i += 3) {
        if (std::strcmp(argv[i], "--make") != 0)
            return usage();
    }

    if (CError *error = CClassRegistry::global().fill())
        return fail(error);
    CObject *root = new CObject();
    root->initRoot();
    root->setNotifyServer(nullptr);
    CObject::setSharedRoot(root);

    CError *error = root->loadDescription(argv[1], true);
    for (int i = 2; error == nullptr && i < argc; i += 3) {
        CObject *made = nullptr;
        error = root->createChild(&made, argv[i + 1], argv[i + 2], true, nullptr, nullptr);
    }
    int result = error != nullptr ? fail(error) : 0;
    if (result == 0)
        list(root, 0);

    CObject::setSharedRoot(nullptr);
    releaseObject(root);
    return result;
}

} // namespace ember
