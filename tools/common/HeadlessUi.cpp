/*
 * Sets up and tears down the object trees that the headless UI subcommands run in, and reads
 * rendered pixels back out. runHeadless fills the process-wide class registry once, builds the
 * shared root from SharedData.xml, then builds a tree root with its own notification server and a
 * bridge whose post does nothing. It hands that root to the work callback and afterwards undoes
 * everything in reverse, render clock included. addUiServices registers and creates the palette
 * and window shared data under "ui". copySectors and readWindowPixels fill a bitmap sized to the
 * root view's clip rectangle, rounded to whole pixels.
 */
#include "HeadlessUi.h"
#include "ToolText.h"

#include "Core/Application.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CNotifyServer.h"
#include "Core/CObject.h"
#include "Core/CObjectClass.h"
#include "Core/CObjectEventBridge.h"
#include "Core/CResourceReader.h"
#include "Other/CDynamicPalette.h"
#include "Platform/ThreadId.h"
#include "UI/CLinearBitmap.h"
#include "UI/CSectorMap.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowRenderer.h"
#include "UI/RenderClock.h"
#ifndef _WIN32
#include "Platform/HeadlessInput.h"
#endif

#include <cstdio>
#include <cstring>

namespace {

using namespace tarn;

// Everything runs on this thread, so nothing is ever posted; the tree needs a bridge owner for its listeners.
class CHeadlessBridge : public CObjectEventBridge {
public:
    // Returns no error and queues nothing, so any event posted through this bridge is dropped.
    CError *post(const CAttrMap &) override { return nullptr; }
};

// The shared root with the shared description. On an error nothing is left set up.
CError *makeSharedRoot(CObject *&shared) {
    CResourceReader::buildIndex();
    shared = new CObject();
    shared->initRoot();
    // The shared root gets no notification server, unlike the tree roots made by newTreeRoot.
    shared->setNotifyServer(nullptr);
    // Set before the load, so the description loads with the shared root already in place; the
    // failure branch undoes this in reverse so the caller sees shared as null.
    CObject::setSharedRoot(shared);
    if (CError *error = shared->loadDescription("SharedData.xml", true)) {
        releaseObject(shared);
        CObject::setSharedRoot(nullptr);
        shared = nullptr;
        return error;
    }
    return nullptr;
}

} // namespace

namespace ember {

int failWith(const char *command, CError *error) {
    std::fprintf(stderr, "%s: %s\n", command, errorText(error, true).c_str());
    return 1;
}

// Runs the three stages in this order and stops at the first error; stages already run are not
// undone.
CError *initMade(CObject *object) {
    if (CError *error = object->init())
        return error;
    if (CError *error = object->initAttrs())
        return error;
    return object->initChilds();
}

CObject *newTreeRoot(CObjectEventBridge &bridge) {
    CObject *root = new CObject();
    root->initRoot();
    root->setNotifyServer(new CNotifyServer());
    // Binds the bridge to the calling thread's id.
    root->setEventBridge(&bridge, platform::currentThreadId());
    return root;
}

CError *addUiServices(CObject *root) {
    static const CRegistryRecord services[] = {
        {"ember:dynamic-palette", CDynamicPalette::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    // Registered only when no creator exists yet, so a second run in the same process, which finds
    // the registry already filled, does not register the palette twice.
    if (CClassRegistry::global().findCreator(services[0].typeName) == nullptr) {
        auto *record = new CObjectClass();
        services[0].builder(record);
        if (CError *error = CObject::registerCreator(services[0].typeName, services[0].creator, record))
            return error;
    }
    CObject *ui = nullptr;
    if (CError *error = root->addChild(&ui, "core:object", "ui", false))
        return error;
    CObject *made[2] = {nullptr, nullptr};
    if (CError *error = ui->addChild(&made[0], "ember:dynamic-palette", "palette", false))
        return error;
    if (CError *error = ui->addChild(&made[1], "ui:window-shared-data", "window-shared-data", false))
        return error;
    // ui is initialised before the two children made under it, in the order they were added.
    for (CObject *object : {ui, made[0], made[1]})
        if (CError *error = initMade(object))
            return error;
    return nullptr;
}

int runHeadless(const char *command, double scale, const std::function<int(CObject *root)> &work) {
    // The registry is the process's: filled by the first run only.
    if (CClassRegistry::global().classCount() == 0)
        if (CError *error = CClassRegistry::global().fill())
            return failWith(command, error);
    // Set before any object of this run is created.
    uiScale = scale;
    CObject *shared = nullptr;
    if (CError *error = makeSharedRoot(shared))
        return failWith(command, error);
    CHeadlessBridge bridge;
    CObject *root = newTreeRoot(bridge);
    const int result = work(root);
    // The tree root goes first while the bridge on this frame is still alive; the shared root is
    // unset before it is released so no released object stays registered.
    releaseObject(root);
    CObject::setSharedRoot(nullptr);
    releaseObject(shared);
    // Reset so that a later run in the same process starts its clock at zero.
    setRenderClock(0.0);
    return result;
}

CError *copySectors(const CView *rootView, CLinearBitmap &out) {
    const CRect clip = rootView->viewArea()->clipRect();
    // Adding 0.5 before truncating rounds to the nearest pixel, e.g. a clip width of 199.6 gives
    // 200.
    const auto width = static_cast<int32_t>(clip.width + 0.5);
    const auto height = static_cast<int32_t>(clip.height + 0.5);
    if (CError *error = out.resize(width, height))
        return error;
    const CSectorMap *map = rootView->sectorMap();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Sectors are 128 by 128 pixels of 4 bytes: x >> 7 picks the sector column and x & 127
            // the pixel inside it, e.g. x = 300 is sector 2, pixel 44.
            const CSectorMap::CSector *sector = map->sectorAt(x >> 7, y >> 7);
            const uint8_t *from = sector->bitmap.pixels + (y & 127) * sector->bitmap.stride + (x & 127) * 4;
            std::memcpy(out.pixels + y * out.stride + x * 4, from, 4);
        }
    return nullptr;
}

bool readWindowPixels(const CWindowRenderer *window, const CView *rootView, CLinearBitmap &out) {
#ifdef _WIN32
    (void)window;
    (void)rootView;
    (void)out;
    return false;
#else
    const CRect clip = rootView->viewArea()->clipRect();
    const auto width = static_cast<int32_t>(clip.width + 0.5);
    const auto height = static_cast<int32_t>(clip.height + 0.5);
    // The result is only a bool, so a resize error is logged and released here.
    if (CError *error = out.resize(width, height)) {
        logAndRelease(error);
        return false;
    }
    // The bitmap's own stride is passed so the platform writes each row where out expects it.
    return platform::headlessWindowPixels(window->windowHandle, width, height, out.pixels,
                                          static_cast<size_t>(out.stride));
#endif
}

} // namespace ember
