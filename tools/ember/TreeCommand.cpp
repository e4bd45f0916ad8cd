// ember tree: loads a compiled description into an object tree, as the library loads its shared description,
// and lists the objects it made; optionally makes objects from its run-time templates too.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"

#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/CTemplateRecord.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace tarn;
using ember::COptionParser;
using ember::escaped;
using ember::fromUtf8;
using ember::quoted;

// One line per object: its tag and name (the root shows as "(root)"), then its attributes in name order;
// "name" and "full-name" are left out, the tree shows them. A template holder shows its template's type.
void list(const CObject *object, int depth) {
    // Appended bit by bit: a chain of + on temporaries trips a false -Wrestrict in optimised GCC 12 builds.
    std::string line(static_cast<size_t>(2 * depth), ' ');
    if (object->getParent() == nullptr) {
        line += "(root)";
    } else {
        line += escaped(object->getTag());
        line += ' ';
        line += escaped(object->getName());
    }
    if (const CTemplateRecord *record = object->getTemplateData()) {
        line += " -> template of ";
        line += escaped(record->typeName());
    } else {
        for (auto &entry : object->getAttrs()) {
            if (entry.key.equals("name") || entry.key.equals("full-name"))
                continue;
            line += ' ';
            line += escaped(entry.key);
            line += '=';
            line += quoted(entry.value.getText());
        }
    }
    std::printf("%s\n", line.c_str());
    for (const CObject *child : object->getChildren())
        list(child, depth + 1);
}

} // namespace

namespace ember {

int runTree(int argc, char **argv) {
    COptionParser options("ember tree");
    // --make runs a template after the load; --without-class loads as a build lacking that type's class would,
    // to see how a description fails there.
    options.repeated("--make", "TEMPLATE NAME", "makes an object from a run-time template after the load");
    options.repeated("--without-class", "TYPE", "loads as a build without that type's class would");
    options.argument("DESCRIPTION", "a compiled description: a file, else the embedded one of that name "
                                    "(\"SharedData.xml\"); the data files it names are the embedded copies");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    const CArray<const char *> makes = options.values("--make");

    if (CError *error = CClassRegistry::global().fill())
        return options.fail(error);
    for (const char *type : options.values("--without-class"))
        CClassRegistry::global().removeCreator(CString(type));
    CObject *root = new CObject();
    root->initRoot();
    root->setNotifyServer(nullptr);
    CObject::setSharedRoot(root);

    // The data files a description names (image sets, fonts, brush sets...) are the embedded copies, as the
    // library reads them, wherever the tool runs. The description itself is the file named when there is one
    // (by its full path, which no embedded name is), else the embedded description of that name.
    CResourceReader::buildIndex();
    std::error_code noFile;
    const std::filesystem::path named(options.positional(0));
    const std::string description = std::filesystem::is_regular_file(named, noFile)
                                        ? std::filesystem::absolute(named, noFile).string()
                                        : options.positional(0);
    CError *error = root->loadDescription(fromUtf8(description), true);
    for (int32_t i = 0; error == nullptr && i + 1 < makes.count(); i += 2) {
        CObject *made = nullptr;
        error = root->createChild(&made, makes[i], makes[i + 1], true, nullptr, nullptr);
    }
    int result = error != nullptr ? options.fail(error) : 0;
    if (result == 0)
        list(root, 0);

    CObject::setSharedRoot(nullptr);
    releaseObject(root);
    return result;
}

} // namespace ember
