#include "Support/EditorBench.h"

#include "CDescriptionCompiler.h"
#include "EditorSession.h"
#include "HeadlessUi.h"
#include "ToolText.h"

#include "Support/ScratchStores.h"

#include "Audio/VST/LibraryComposition.h"
#include "Core/CAttrValue.h"
#include "Core/CObjectClass.h"
#include "Core/CError.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CObject.h"
#include "UI/CView.h"

#include <fstream>

namespace tarn::bench {

namespace {
const char kUnit[] = "benchmarks/Support/EditorBench";
}

void withHeadlessRoot(benchmark::State &state, double scale, const std::function<void(CObject *root)> &work) {
    // The benchmark program's main is the library's: the class tables are handed over here.
    composeLibrary();
    if (skipOnError(state, ember::EditorSession::registerWindowClasses()))
        return;
    // Settings stores (window positions, shared settings) in a scratch folder, never the user's.
    test::ScratchStores stores;
    const int result = ember::runHeadless("benchmark", scale, [&](CObject *root) {
        work(root);
        return 0;
    });
    if (result != 0)
        state.SkipWithError("the headless editor could not be set up");
}

CError *compileXml(const test::ScratchFolder &folder, const char *name, const std::string &xml) {
    const std::string source = (folder / (std::string(name) + ".xml")).string();
    const std::string compiled = (folder / (std::string(name) + ".desc")).string();
    {
        std::ofstream out(source, std::ios::binary);
        out << xml;
        if (!out)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_bench_compileXml_Write Unable to write '%1'.", source.c_str());
    }
    CMemoryWriteBuffer bytes;
    if (CError *error = ember::CDescriptionCompiler::compile(source.c_str(), bytes))
        return withLocation(error, kUnit, __LINE__);
    CFileWriter file;
    CError *error = file.open(ember::fromUtf8(compiled), 0, false);
    if (error == nullptr)
        error = bytes.writeToStream(file);
    if (error == nullptr)
        error = file.close();
    return withLocation(error, kUnit, __LINE__);
}

CError *loadXml(CObject *root, const test::ScratchFolder &folder, const char *name, const std::string &xml) {
    if (CError *error = compileXml(folder, name, xml))
        return error;
    const std::string compiled = (folder / (std::string(name) + ".desc")).string();
    return withLocation(root->loadDescription(ember::fromUtf8(compiled), true), kUnit, __LINE__);
}

bool skipOnError(benchmark::State &state, CError *error) {
    if (error == nullptr)
        return false;
    state.SkipWithError(ember::errorText(error, true).c_str());
    return true;
}

CView *viewAt(CObject *root, const char *path) { return dynamic_cast<CView *>(root->findObject(CString(path))); }

CError *runEvent(CObject *object, const char *event, std::initializer_list<std::pair<const char *, double>> params) {
    CAttrMap map;
    for (const auto &[name, value] : params) {
        CAttrValue &entry = map.findOrInsert(CString(name))->value;
        if (value == static_cast<double>(static_cast<int32_t>(value)))
            entry.setInt(static_cast<int32_t>(value));
        else
            entry.setReal(value);
    }
    return object->runEvent(CString(event), map);
}

} // namespace tarn::bench
