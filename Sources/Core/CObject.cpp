/*
 * Builds and runs a tree of named objects: addChild creates a child through the class registry or
 * a run-time template and files it under a base name and order id, so that dotted full names and
 * paths such as "a.b#2" or "^.c" lead back to it. Attributes are stored per object; their class
 * handlers run at once or are queued for initAttrs, text may reference other attributes in braces,
 * and a "*" reference binds an attribute so that later changes of the source reach the watcher.
 * Loading a description or instantiating a template sets attributes, then calls init, initAttrs
 * and initChilds in that order, with the children built before initChilds. Events run through the
 * class's handler table, while notifications go through the notify server that the whole tree
 * shares, keyed by full names; bridged posts move work such as a child's release onto an event
 * bridge's thread. Release runs deinit, releases the children last to first, unlinks the object
 * from its parent and deletes it.
 */
#include "Core/CObject.h"

#include "Core/AttrReadRecorder.h"
#include "Core/CClassRegistry.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CNotifyServer.h"
#include "Core/CObjectEventBridge.h"
#include "Core/CResourceReader.h"
#include "Core/CStringList.h"
#include "Core/CTemplateRecord.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"

#include <atomic>
#include <climits>

namespace tarn {

namespace {

// Unit name given to every error and location this file adds, beside the object's full name.
const char *const kUnit = "Sources/Core/CObject";

// Flag of a character of a text under expansion that an earlier expansion produced: such characters are
// data, never the braces of a reference, so a value that holds braces is not expanded again.
constexpr uint32_t kProduced = 0x10000;
// Strips the kProduced flag from a unit, leaving the character code.
constexpr uint32_t kCodeMask = 0xFFFF;

// Depth of attribute watchers informing watchers on this thread; bindings that form a cycle stop here.
constexpr int32_t kMaxWatcherDepth = 64;
// Counted per thread, so threads that propagate attribute changes at the same time do not add to
// each other's depth.
thread_local int32_t watcherDepth = 0;

// Process-wide rather than per tree: a fallback source of templates, the start of "shared::" paths
// and, while it is null, the reason why initChilds turns objects read-only.
CObject *sharedRoot = nullptr;

#ifdef TARN_ATTR_READ_RECORDER
// The recorder of reads by name of undeclared attributes; null while no test listens.
std::atomic<UndeclaredReadRecorder> undeclaredReadRecorder{nullptr};

void noteRead(const CObject *object, const CString &name) {
    // Loaded once, so a recorder swapped in meanwhile cannot change between the null check and the
    // call.
    const UndeclaredReadRecorder recorder = undeclaredReadRecorder.load();
    const CObjectClass *record = object->getClassRecord();
    // "name" and "full-name" are passed over because addChild writes them into every object,
    // whether its class declares them or not.
    if (recorder == nullptr || record == nullptr || record->declaresAttr(name) || name.equals("name") ||
        name.equals("full-name"))
        return;
    recorder(object, name);
}
#endif

// True when the text holds a reference: a "{" with a "}" after the last "{".
bool hasReference(const CString &text) {
    // Only the last "{" counts, as in expandRefs, which starts there and stops altogether when no
    // "}" follows it; "{a} {" therefore counts as holding no reference.
    int32_t open = text.findLast("{", 1);
    return open >= 0 && text.find('}', open + 1) >= 0;
}

// An 8-bit copy of a text for printf-style log lines (the low byte of each character).
CString narrowText(const CString &text) {
    CString narrow(text);
    if (narrow.isWide())
        narrow.narrow();
    return narrow;
}

// A child's name, or a segment of a path: the base name and, after the first "#", the selector (an order id;
// in a path also "+n", "-n" or nothing).
struct CChildName {
    CString base;
    CString selector;
    bool hasSelector;
    // The order id the name carries: 0 without a selector.
    int32_t orderId() const { return hasSelector ? selector.toInt(0) : 0; }
};

CChildName parseChildName(const CString &name) {
    // Splits at the first "#" only: "a#b#c" gives the base "a" and the selector "b#c".
    const int32_t hash = name.find('#');
    if (hash < 0)
        return {name, CString(), false};
    return {name.substring(0, hash), name.substring(hash + 1), true};
}

CAttrHandler boundHandler(const CAttrValue &value) {
    // A value whose bound flag is unset has not been looked up yet and yields no handler; once it
    // is bound, null means that the class has no handler for the name.
    return value.isHandlerBound() ? value.handler<CAttrHandler>() : nullptr;
}

void bindHandler(CAttrValue &value, CAttrHandler handler) {
    // Marks the lookup as done even for a null handler, so invokeAttrHandler asks the class record
    // only once per value.
    value.setHandler(handler);
    value.setHandlerBound(true);
}

} // namespace

// --- construction ---

CObject::CObject()
    : m_classRecord(nullptr), m_deferred(nullptr), m_eventBridge(nullptr), m_eventTable(nullptr), m_state(kCreated),
      m_readOnly(0), m_templateData(nullptr), m_creationAttrs(nullptr), m_sourceTemplate(nullptr),
      m_notifyServer(nullptr), m_parent(nullptr), m_root(nullptr), m_listenerId(-1), m_bridgeThreadId(0),
      m_noBridge(1) {}

// Only an object without a parent deletes the notify server: a root owns it, and children only
// copy the root's pointer in addChild. removeChild does not clear a child's parent pointer, so a
// released child leaves the server alone.
CObject::~CObject() {
    if (m_parent == nullptr && m_notifyServer != nullptr)
        delete m_notifyServer;
    delete m_templateData;
}

CObject *CObject::create(CObjectClass *record) {
    CObject *object = new CObject();
    // The record may be null; the object then has no event table, so runEvent reports every event
    // as unknown and listenObject finds no handler.
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CObject::buildAttrTable(CObjectClass *record) {
    // Registers the handler that releaseBridged names as "listener-proc", so the parent can carry
    // out a child's release on the bridge's thread.
    record->addEvent("release-child-bridged", TARN_PARAM_EVENT_WRAPPER(CObject, releaseChildBridged, kUnit));
}

CError *CObject::registerCreator(const CString &typeName, CObjectCreator creator, CObjectClass *record) {
    return CClassRegistry::global().registerCreator(typeName, creator, record);
}

void CObject::setClassRecord(CObjectClass *record) {
    m_classRecord = record;
    // The event table points into the record, which therefore has to outlive the object.
    m_eventTable = record != nullptr ? &record->eventHandlers : nullptr;
    // Drops any attribute handlers still queued, without running them.
    m_deferred = nullptr;
}

// Requires a notify server; an object that was never linked into a tree has none.
int32_t CObject::getNotifyId() const { return m_notifyServer->getId(); }

CError *CObject::findError(const char *message, const CString &first, const CString &second, const CString &third,
                           int line) const {
    return addError(nullptr, kUnit, line, m_fullName, message, first, second, third);
}

CError *CObject::noTemplateError(const CObject *parent, const CString &templateName, int line) {
    return addError(nullptr, kUnit, line, parent->getFullName(),
                    "@tarnstr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.", templateName);
}

// --- event bridge and shared root ---

void CObject::setEventBridge(CObjectEventBridge *bridge, uint32_t threadId) {
    m_eventBridge = bridge;
    m_bridgeThreadId = threadId;
    // A null bridge sets m_noBridge, so findBridgeOwner passes over this object and looks further
    // up.
    m_noBridge = bridge != nullptr ? 0 : 1;
}

CObject *CObject::findBridgeOwner(CObject *object, uint32_t *threadId, CObjectEventBridge **bridge) {
    // Starts at the given object itself, so an object with its own bridge is its own owner. With
    // no bridge up to the root the result is null and the outputs are left untouched.
    while (object != nullptr && object->m_noBridge != 0)
        object = object->m_parent;
    if (object != nullptr) {
        if (threadId != nullptr)
            *threadId = object->m_bridgeThreadId;
        if (bridge != nullptr)
            *bridge = object->m_eventBridge;
    }
    return object;
}

CObject *CObject::getSharedRoot() { return sharedRoot; }

void CObject::setSharedRoot(CObject *root) { sharedRoot = root; }

// --- tree ---

void CObject::initRoot() {
    m_parent = nullptr;
    // A root is its own root; addChild copies this pointer into every object below it.
    m_root = this;
    m_sourceTemplate = nullptr;
    m_creationAttrs = nullptr;
    setClassRecord(&CClassRegistry::global().defaultClass());
}

void CObject::setNotifyServer(CNotifyServer *server) {
    m_notifyServer = server;
    // Each object linked to a server draws a listener id of its own; without a server the id stays
    // -1.
    m_listenerId = server != nullptr ? server->drawListenerId() : -1;
}

CObject *CObject::findTemplate(const CString &name) const {
    // Nearest first: a template filed in this object or a closer ancestor hides one of the same
    // name further up. The shared root is asked last, and only for its own templates, not those of
    // its ancestors.
    for (const CObject *object = this; object != nullptr; object = object->m_parent) {
        if (auto *node = object->m_templates.find(name))
            return node->value;
    }
    if (sharedRoot != nullptr) {
        if (auto *node = sharedRoot->m_templates.find(name))
            return node->value;
    }
    return nullptr;
}

CError *CObject::addChild(CObject **child, const CString &tagOrTemplate, const CString &name, bool fromTemplate) {
    // A read-only object refuses new children with an error, unlike attribute writes, which it
    // drops without one.
    if (m_readOnly)
        return addError(nullptr, kUnit, __LINE__, m_fullName,
                        "@tarnstr_CObject_addChild_ReadOnly Error adding child to read-only object.");

    CObject *source = nullptr;
    CString tag(tagOrTemplate);
    if (fromTemplate) {
        // With a template found, the child is built by the creator of the template's recorded
        // type; when none of that name exists, the name itself serves as the tag.
        source = findTemplate(tagOrTemplate);
        if (source != nullptr)
            tag = source->m_templateData->typeName();
    }

    CClassRegistry &registry = CClassRegistry::global();
    CObject *made;
    // A registered creator wins; otherwise a plain CObject of the default class is made, except
    // for registry types, which must have a class.
    if (const CCreatorEntry *entry = registry.findCreator(tag)) {
        made = entry->creator(entry->record);
    } else {
        if (CClassRegistry::isRegistryType(tag))
            return addError(nullptr, kUnit, __LINE__, m_fullName,
                            "@tarnstr_CObject_addChild_NoClass Registry type '%1' of object '%2' has no class.", tag,
                            name);
        made = CObject::create(&registry.defaultClass());
        // Plain objects for the "template" and "content" tags are expected and are not logged.
        if (!tag.equals("template") && !tag.equals("content"))
            debugLog(m_fullName, "Creating CObject \"%s\" (tag \"%s\")", narrowText(name).text8(),
                     narrowText(tag).text8());
    }

    // Covers a creator that returns null; nothing has been linked yet, and *child is left
    // untouched.
    if (made == nullptr)
        return addError(nullptr, kUnit, __LINE__, m_fullName,
                        "@tarnstr_CObject_addChild_NoMemory No memory for object '%1'.", name);
    // Linked before it has a name: the child shares the parent's root and notify server and draws
    // its listener id here, while createFromTemplate sets any creation attributes later.
    made->m_parent = this;
    made->m_root = m_root;
    made->setNotifyServer(m_notifyServer);
    made->m_tag = tag;
    made->m_sourceTemplate = source;
    made->m_creationAttrs = nullptr;
    *child = made;

    // Order id: the first child of a base name keeps the plain name, the others count up from the last id
    // handed out.
    const CChildName parsed = parseChildName(name);
    const CString &base = parsed.base;
    // Trace with the names "item#5", "item", "item" in turn: the first keeps id 5 and sets the
    // counter to 5, the second wants id 0, finds it free and stays "item", and the third finds 0
    // taken, raises the counter to 6 and becomes "item#6".
    int32_t id = parsed.orderId();
    auto *counter = m_childNameCounters.find(base);
    ChildIdMap &ids = m_childrenByName.findOrInsert(base)->value;
    if (counter == nullptr) {
        // The first name of a base sets the counter to its own id, so later duplicates count up
        // from there.
        m_childNameCounters.findOrInsert(base)->value = id;
    } else {
        while (ids.find(id) != nullptr) {
            ++counter->value;
            id = counter->value;
        }
    }
    // Filed by order id, so findChild can pick the lowest, the highest or a given id.
    ids.findOrInsert(id)->value = made;

    CString childName(base);
    if (id != 0) {
        childName.append("#");
        childName.append(CString::fromInt(id, 0, 10));
    }
    // The root's full name is empty, so its children's full names are their plain names and every
    // full name is also a path from the root for findObject.
    if (!m_fullName.isEmpty()) {
        made->m_fullName = m_fullName;
        made->m_fullName.append(".");
    }
    made->m_fullName.append(childName);
    // "name" and "full-name" are stored as plain attributes, without running handlers or informing
    // watchers.
    made->m_attrs.findOrInsert("name")->value.setFromText(childName);
    made->m_attrs.findOrInsert("full-name")->value.setFromText(made->m_fullName);

    // When onAddChild fails, the child stays linked and *child stays set; createFromTemplate and
    // readNode release it in that case.
    appendChild(made);

    TARN_PASS_ON(onAddChild(made));
    return nullptr;
}

void CObject::appendChild(CObject *child) { m_children.append(child); }

bool CObject::isInside(const CString &fullName) const {
    // Strict descendant test on names: for "a", the names "a.b" and "a.b.c" are inside, "a" and
    // "ab" are not; an empty name, the root's, contains everything.
    int32_t length = fullName.length();
    if (length == 0)
        return true;
    if (m_fullName.length() <= length)
        return false;
    for (int32_t i = 0; i < length; ++i) {
        if (m_fullName.charAt(i) != fullName.charAt(i))
            return false;
    }
    return m_fullName.charAt(length) == '.';
}

bool CObject::isSameOrInside(const CString &fullName) const {
    return fullName.isEmpty() || m_fullName == fullName || isInside(fullName);
}

void releaseObject(CObject *object) {
    // deinit runs first, so the object's server registrations and attribute bindings are gone
    // before its children are released.
    object->deinit();
    // Works on a copy because each child's detachFromParent removes it from the live list; the
    // children go last to first.
    CArray<CObject *> children(object->getChildren());
    for (int32_t i = children.count() - 1; i >= 0; --i)
        releaseObject(children[i]);
    object->detachFromParent();
    delete object;
}

void CObject::releaseBridged() {
    // Asks the parent's bridge owner to release this object on the bridge's thread: the post names
    // the parent as listener and "release-child-bridged" as handler, and releaseChildBridged then
    // finds this object by its full name. Without a bridge owner above, nothing happens; a failing
    // post is logged and dropped.
    CObjectEventBridge *bridge = nullptr;
    if (findBridgeOwner(m_parent, nullptr, &bridge) == nullptr)
        return;
    CAttrMap params;
    params.findOrInsert("sender")->value.setFromText(m_fullName);
    params.findOrInsert("listener")->value.setFromText(m_parent->m_fullName);
    params.findOrInsert("listener-id")->value.setInt(m_parent->m_listenerId);
    params.findOrInsert("listener-proc")->value.setFromText("release-child-bridged");
    if (CError *error = bridge->post(params))
        logAndRelease(error);
}

// --- lifecycle ---

CError *CObject::init() {
    // Start-up order: init sets the template's attributes and then the creation attributes, so
    // that the latter override the former; their handlers are only queued here and run in
    // initAttrs, which then builds the template's children.
    if (m_sourceTemplate != nullptr) {
        TARN_PASS_ON(readTemplate(true));
    }
    if (m_creationAttrs != nullptr && !m_readOnly) {
        for (auto &entry : *m_creationAttrs) {
            if (CError *error = setAttrValue(entry.key, entry.value, false))
                return withLocation(withLocation(error, kUnit, __LINE__, m_fullName), kUnit, __LINE__, m_fullName);
        }
    }
    m_state = kInitialised;
    return nullptr;
}

CError *CObject::initAttrs() {
    if (!m_readOnly) {
        // The list is detached before it runs, so handlers that set attributes queue onto a fresh
        // list rather than the one being walked; those stay queued until the next run.
        CAttrValue *list = m_deferred;
        m_deferred = nullptr;
        if (CError *error = runDeferred(list))
            return withLocation(withLocation(error, kUnit, __LINE__, m_fullName), kUnit, __LINE__, m_fullName);
    }
    m_state = kAttrsApplied;
    // The template's children are built only after the queued handlers have run.
    if (m_sourceTemplate != nullptr) {
        TARN_PASS_ON(readTemplate(false));
    }
    return nullptr;
}

CError *CObject::initChilds() {
    // After initialisation the object turns read-only while no shared root is set: from then on
    // attribute writes are dropped and addChild fails.
    m_readOnly = sharedRoot == nullptr ? 1 : 0;
    m_state = kChildrenInitialised;
    return nullptr;
}

// Hook for derived classes; the base accepts every child.
CError *CObject::onAddChild(CObject *) { return nullptr; }

void CObject::onRemoveChild(CObject *) {}

CError *CObject::runDeferred(CAttrValue *list) {
    // Runs in list order, which is the reverse of queuing order because invokeAttrHandler pushes
    // at the head: attributes set as a, b, c run c, b, a. Each value is unmarked before its
    // handler runs, so the handler may queue it again.
    for (CAttrValue *value = list; value != nullptr;) {
        CAttrValue *next = value->queueLink();
        value->setQueued(false);
        CAttrHandler handler = boundHandler(*value);
        if (handler != nullptr) {
            // The failing value itself is not requeued.
            if (CError *error = handler(this, *value)) {
                // The values not run stay queued, behind whatever the handler queued itself.
                if (next != nullptr) {
                    if (m_deferred == nullptr) {
                        m_deferred = next;
                    } else {
                        CAttrValue *tail = m_deferred;
                        while (tail->queueLink() != nullptr)
                            tail = tail->queueLink();
                        tail->setQueueLink(next);
                    }
                }
                return error;
            }
        }
        value = next;
    }
    return nullptr;
}

// --- attributes ---

#ifdef TARN_ATTR_READ_RECORDER
bool recordsUndeclaredReads() { return true; }

UndeclaredReadRecorder setUndeclaredReadRecorder(UndeclaredReadRecorder recorder) {
    // Returns the previous recorder, so a test can put it back.
    return undeclaredReadRecorder.exchange(recorder);
}
#else
bool recordsUndeclaredReads() { return false; }

// Without the recorder build nothing is recorded and null comes back.
UndeclaredReadRecorder setUndeclaredReadRecorder(UndeclaredReadRecorder) { return nullptr; }
#endif

CAttrValue *CObject::findAttr(const CString &name) const {
#ifdef TARN_ATTR_READ_RECORDER
    // Every read by name passes here, the typed getters below included.
    noteRead(this, name);
#endif
    auto *node = m_attrs.find(name);
    return node != nullptr ? &node->value : nullptr;
}

bool CObject::getAttrBool(const CString &name) const {
    // A missing attribute reads as false, 0, 0.0 or the empty string, so callers cannot tell
    // absence from a zero value.
    CAttrValue *value = findAttr(name);
    return value != nullptr && value->getBool();
}

int32_t CObject::getAttrInt(const CString &name) const {
    CAttrValue *value = findAttr(name);
    return value != nullptr ? value->getInt() : 0;
}

double CObject::getAttrReal(const CString &name) const {
    CAttrValue *value = findAttr(name);
    return value != nullptr ? value->getReal() : 0.0;
}

const CString &CObject::getAttrString(const CString &name) const {
    CAttrValue *value = findAttr(name);
    return value != nullptr ? value->getText() : emptyString;
}

CError *CObject::storeAttr(const CString &name, CAttrValue &entry, bool runNow) {
    // The handler comes before the watchers: when it fails, no watcher is told, although the new
    // value is already stored.
    TARN_PASS_ON(invokeAttrHandler(name, entry, runNow));
    TARN_PASS_ON(notifyAttrWatchers(name, entry));
    return nullptr;
}

// A write to a read-only object, or one with an empty name, is dropped without an error; every
// setter below then returns null.
bool CObject::acceptsAttr(const CString &name) const { return !m_readOnly && !name.isEmpty(); }

CError *CObject::storeText(const CString &name, const CString &text, bool runNow, bool expand) {
    if (!acceptsAttr(name))
        return nullptr;
    // Expanded before the entry exists: a reference to the attribute itself reads the value it had until now
    // (or an ancestor's), not an empty new entry.
    const bool expanding = expand && hasReference(text);
    // An expansion may bind this attribute to another object's (a "{*...}" reference), registering
    // this object as a watcher before the value is stored.
    const CString expanded = expanding ? expandRefs(name, text) : CString();
    CAttrValue &entry = m_attrs.findOrInsert(name)->value;
    entry.setFromText(expanding ? expanded : text);
    return storeAttr(name, entry, runNow);
}

CError *CObject::setAttr(const CString &name, const CString &text, bool runNow) {
    // With reference expansion; setAttrText stores the text as it is, braces included.
    return storeText(name, text, runNow, true);
}

CError *CObject::setAttrText(const CString &name, const CString &text, bool runNow) {
    return storeText(name, text, runNow, false);
}

CError *CObject::setAttrInt(const CString &name, int32_t value, bool runNow) {
    if (!acceptsAttr(name))
        return nullptr;
    CAttrValue &entry = m_attrs.findOrInsert(name)->value;
    entry.setInt(value);
    return storeAttr(name, entry, runNow);
}

CError *CObject::setAttrReal(const CString &name, double value, bool runNow) {
    if (!acceptsAttr(name))
        return nullptr;
    CAttrValue &entry = m_attrs.findOrInsert(name)->value;
    entry.setReal(value);
    return storeAttr(name, entry, runNow);
}

CError *CObject::setAttrValue(const CString &name, const CAttrValue &value, bool runNow) {
    return storeValue(name, value, runNow, true);
}

CError *CObject::storeValue(const CString &name, const CAttrValue &value, bool runNow, bool expand) {
    if (!acceptsAttr(name))
        return nullptr;
    CAttrValue &entry = m_attrs.findOrInsert(name)->value;
    // When the caller passes this very entry, the copy is skipped, but the handler and the
    // watchers still run, so storing a value again triggers them again.
    if (&entry != &value) {
        // Only text values are expanded; other types are assigned as they are.
        if (expand && value.type() == CAttrValue::typeText && hasReference(value.getText())) {
            CString expanded = expandRefs(name, value.getText());
            entry.setFromText(expanded);
        } else {
            entry = value;
        }
    }
    return storeAttr(name, entry, runNow);
}

CError *CObject::setAttrs(const CAttrMap &attrs, bool runDeferredHandlers) {
    if (m_readOnly)
        return nullptr;
    // Each value is stored with its handler deferred, so the handlers run after the whole map is
    // stored rather than one by one.
    for (auto &entry : attrs) {
        TARN_PASS_ON(setAttrValue(entry.key, entry.value, false));
    }
    if (runDeferredHandlers && !m_readOnly) {
        CAttrValue *list = m_deferred;
        m_deferred = nullptr;
        if (CError *error = runDeferred(list))
            return withLocation(withLocation(error, kUnit, __LINE__, m_fullName), kUnit, __LINE__, m_fullName);
    }
    return nullptr;
}

CError *CObject::invokeAttrHandler(const CString &name, CAttrValue &value, bool runNow) {
    // The handler is looked up by attribute name in the class record on the first store only.
    if (!value.isHandlerBound())
        bindHandler(value, m_classRecord != nullptr ? m_classRecord->findAttrHandler(name) : nullptr);
    CAttrHandler handler = boundHandler(value);
    if (handler == nullptr)
        return nullptr;
    if (runNow) {
        TARN_PASS_ON(handler(this, value));
        return nullptr;
    }
    // A value already queued is not queued twice: set three times before the handlers run, an
    // attribute's handler runs once, with the last value.
    if (!value.isQueued()) {
        value.setQueued(true);
        value.setQueueLink(m_deferred);
        m_deferred = &value;
    }
    return nullptr;
}

CError *CObject::notifyAttrWatchers(const CString &name, const CAttrValue &value) {
    if (m_watchers.isEmpty())
        return nullptr;
    // Each nested notification raises the depth; at 64 an error is returned, so a binding loop
    // such as A to B to A ends after 64 rounds instead of recursing further.
    if (watcherDepth >= kMaxWatcherDepth)
        return addError(nullptr, kUnit, __LINE__, m_fullName,
                        "@tarnstr_CObject_notifyAttrWatchers_Cycle Attribute bindings of '%1' form a cycle.", name);

    // A watcher may withdraw itself or others while it is told; each one is looked up again before its turn.
    CArray<CObject *> watchers;
    // A snapshot of the watchers taken before any of them is told.
    for (auto &entry : m_watchers)
        watchers.append(entry.key);

    ++watcherDepth;
    CError *result = nullptr;
    for (CObject *watcher : watchers) {
        auto *node = m_watchers.find(watcher);
        if (node == nullptr)
            continue;
        CError *error;
        // An empty name map forwards every attribute under its own name; otherwise only the mapped
        // attributes go on, under the watcher's local name recorded by bindAttr.
        if (node->value.isEmpty()) {
            error = watcher->onWatchedAttr(this, name, value);
        } else {
            auto *local = node->value.find(name);
            if (local == nullptr)
                continue;
            // Copied out of the node before the call, so the name stays valid if the call removes
            // the watcher's entry.
            CString localName(local->value);
            error = watcher->onWatchedAttr(this, localName, value);
        }
        // The first error ends the round; the watchers after it are not told.
        if (error != nullptr) {
            result = withLocation(error, kUnit, __LINE__, m_fullName);
            break;
        }
    }
    --watcherDepth;
    return result;
}

CString CObject::expandRefs(const CString &name, const CString &text) {
    // The text as units with a flag for characters that expansions produced. The last "{" is taken first, so
    // a reference nested in another is resolved before it and its result becomes part of the outer body.
    CArray<uint32_t, 256> units;
    for (int32_t i = 0; i < text.length(); ++i)
        units.append(text.charAt(i));

    for (;;) {
        int32_t open = units.count() - 1;
        // The comparison includes the flag bit, so only braces from the original text are found.
        while (open >= 0 && units[open] != '{')
            --open;
        if (open < 0)
            break;
        int32_t close = open + 1;
        while (close < units.count() && units[close] != '}')
            ++close;
        // When the last "{" has no "}" after it, the whole expansion stops and any earlier
        // references stay as text.
        if (close >= units.count())
            break;
        // The first "?" separates the name from the default: "{size?10}" yields "10" when no
        // object up the chain holds "size".
        int32_t question = open + 1;
        while (question < close && (units[question] & kCodeMask) != '?')
            ++question;

        CString body, defaultText;
        for (int32_t i = open + 1; i < question; ++i)
            body.appendChar(units[i] & kCodeMask);
        for (int32_t i = question + 1; i < close; ++i)
            defaultText.appendChar(units[i] & kCodeMask);

        CString value;
        // The lead character is taken with its flag, so an "@" or "*" that an inner expansion
        // produced does not select those forms.
        uint32_t lead = body.isEmpty() ? 0 : units[open + 1];
        // "{}" or "{?d}" refers to the attribute being set; since storeText expands before
        // creating the entry, it reads the earlier value of this object or of an ancestor.
        if (body.isEmpty())
            value = resolveAttrRef(name, name, defaultText, false);
        else if (lead == '@')
            value = resolveAttrRef(body.substring(1), name, defaultText, true);
        else if (lead == '*')
            value = bindAttr(name, body.substring(1));
        else
            value = resolveAttrRef(body, name, defaultText, false);

        // Splice: text before the reference, the value (flagged as produced), text after it.
        CArray<uint32_t, 256> spliced;
        // Each round removes one unflagged "{" and adds only flagged units, so the loop ends.
        spliced.reserve(units.count() - (close - open + 1) + value.length());
        for (int32_t i = 0; i < open; ++i)
            spliced.append(units[i]);
        for (int32_t i = 0; i < value.length(); ++i)
            spliced.append(value.charAt(i) | kProduced);
        for (int32_t i = close + 1; i < units.count(); ++i)
            spliced.append(units[i]);
        units = spliced;
    }

    CString result;
    for (uint32_t unit : units)
        result.appendChar(unit & kCodeMask);
    return result;
}

CString CObject::resolveAttrRef(const CString &body, const CString &name, const CString &defaultText,
                                bool ownOnly) const {
    const CString &ref = body.isEmpty() ? name : body;
    const CObject *start = this;
    CString attrName;
    // "/path attr" starts at the object the path names, read from the root since the path has no
    // leading "." or "^"; without an attribute word, the attribute being set is read there. A path
    // that leads nowhere yields the default.
    if (ref.charAt(0) == '/') {
        int32_t blank = ref.find(' ', 1);
        CString path = blank < 0 ? ref.substring(1) : ref.substring(1, blank - 1);
        attrName = blank < 0 ? name : ref.substring(blank + 1);
        start = findObject(path);
        if (start == nullptr)
            return defaultText;
    } else {
        attrName = ref;
    }
    // Without ownOnly the search climbs the ancestors, so "{color}" takes the nearest object up
    // the chain that holds "color"; with "@" only the start object is asked. The value comes back
    // as text, whatever its type.
    for (const CObject *object = start; object != nullptr; object = ownOnly ? nullptr : object->m_parent) {
        if (auto *node = object->m_attrs.find(attrName))
            return node->value.getText();
    }
    return defaultText;
}

CString CObject::bindAttr(const CString &name, const CString &spec) {
    CStringList words;
    spec.split(words, ' ', true);
    // "{*source attr}" needs two words; anything shorter binds nothing and expands to nothing.
    if (words.count() < 2)
        return CString();
    const CString &first = *words[0];
    const CString &sourceAttr = *words[1];

    CObject *source = nullptr;
    if (first.charAt(0) == '/') {
        source = findObject(first.substring(1));
    } else {
        // A source name without "/" is looked up among the children of this object and then of
        // each ancestor; the first match gives the child with the lowest order id.
        for (CObject *object = this; object != nullptr; object = object->m_parent) {
            auto *node = object->m_childrenByName.find(first);
            if (node != nullptr && !node->value.isEmpty()) {
                source = node->value.first()->value;
                break;
            }
        }
    }
    // No binding to a read-only source or to the object itself; the reference then expands to
    // nothing.
    if (source == nullptr || source->m_readOnly || source == this)
        return CString();

    // Recorded on both sides: the source keeps, per watcher, which of its attributes goes to which
    // local name, and this object keeps the source, so that deinit on either side can undo the
    // binding.
    source->m_watchers.findOrInsert(this)->value.findOrInsert(sourceAttr)->value = name;
    m_watched.findOrInsert(source);

    auto *node = source->m_attrs.find(sourceAttr);
    // The source's current text is the initial value, except for "scheme", whose binding is
    // recorded but which expands to nothing.
    if (node == nullptr || sourceAttr.equals("scheme"))
        return CString();
    return node->value.getText();
}

// --- paths ---

namespace {

// Walks a path from `from` as findObject does; on the way composes, when fullName is given, the full name
// the path denotes.
CObject *walkPath(const CObject *from, const CString &path, CString *fullName) {
    auto setName = [fullName](const CObject *object) {
        if (fullName != nullptr)
            *fullName = object->getFullName();
    };
    // A missing segment still yields the full name of the rest: for "a.x.y" with "a" present but
    // no "x", the name is "a.x.y" and the object is null; resolveFullName relies on this.
    auto compose = [fullName, &path](const CObject *parent, int32_t segmentStart) {
        if (fullName == nullptr)
            return;
        *fullName = parent->getFullName();
        if (!fullName->isEmpty())
            fullName->append(".");
        fullName->append(path.substring(segmentStart));
    };

    if (fullName != nullptr)
        *fullName = emptyString;
    // Syntax: a leading "." or "^" starts at from, "shared::" at the shared root, anything else at
    // from's root; "." separates child segments, "^" steps to the parent and "/" restarts at
    // from's root. From "a.b", ".c" names its child c and "^.d" the child d of "a".
    int32_t length = path.length();
    if (length == 0)
        return nullptr;

    const CObject *current;
    int32_t position = 0;
    uint32_t lead = path.charAt(0);
    if (lead == '.' || lead == '^') {
        current = from;
    } else if (path.startsWith("shared::")) {
        current = CObject::getSharedRoot();
        // Skips the eight characters of "shared::".
        position = 8;
    } else {
        current = from->getRoot();
    }
    if (current == nullptr)
        return nullptr;

    int32_t segment = position;
    for (int32_t i = position; i < length; ++i) {
        uint32_t c = path.charAt(i);
        if (c == '/') {
            current = from->getRoot();
            if (current == nullptr)
                return nullptr;
            segment = i + 1;
        } else if (c == '^') {
            current = current->getParent();
            if (current == nullptr)
                return nullptr;
            if (i == length - 1) {
                setName(current);
                return const_cast<CObject *>(current);
            }
            segment = i + 1;
        } else if (c == '.') {
            // Empty segments such as a leading "." or ".." add nothing; a trailing "." names the
            // current object.
            if (i > segment) {
                CObject *child = current->findChild(path.substring(segment, i - segment));
                if (child == nullptr) {
                    compose(current, segment);
                    return nullptr;
                }
                current = child;
            } else if (i == length - 1) {
                setName(current);
                return const_cast<CObject *>(current);
            }
            segment = i + 1;
        }
    }
    // A path that ends in "/" names no object and no full name.
    if (segment >= length)
        return nullptr;
    CObject *child = current->findChild(path.substring(segment));
    if (child == nullptr) {
        compose(current, segment);
        return nullptr;
    }
    setName(child);
    return child;
}

} // namespace

CObject *CObject::findObject(const CString &path) const { return walkPath(this, path, nullptr); }

CString &CObject::resolveFullName(CString &output, const CString &path) const {
    // The output holds a full name even where no object exists yet, and is empty for an empty
    // path.
    walkPath(this, path, &output);
    return output;
}

CObject *CObject::findChild(const CString &segment) const {
    const CChildName parsed = parseChildName(segment);
    // Selectors: "item" gives the lowest order id, "item#" the highest, "item#+1" the second
    // lowest, "item#-1" the second highest and "item#3" order id 3; stepping past either end
    // yields null.
    auto *node = m_childrenByName.find(parsed.base);
    if (node == nullptr || node->value.isEmpty())
        return nullptr;
    const ChildIdMap &ids = node->value;
    if (!parsed.hasSelector)
        return ids.first()->value;

    const CString &selector = parsed.selector;
    if (selector.isEmpty())
        return ids.last()->value;
    uint32_t lead = selector.charAt(0);
    if (lead == '+' || lead == '-') {
        int32_t steps = selector.substring(1).toInt(0);
        auto *entry = lead == '+' ? ids.first() : ids.last();
        for (int32_t i = 0; i < steps && entry != nullptr; ++i)
            entry = lead == '+' ? ids.next(entry) : ids.prev(entry);
        return entry != nullptr ? entry->value : nullptr;
    }
    auto *entry = ids.find(parsed.orderId());
    return entry != nullptr ? entry->value : nullptr;
}

// --- events ---

CError *CObject::runEvent(const CString &eventName) {
    CAttrMap params;
    // Runs with an empty parameter map.
    return runEvent(eventName, params);
}

CError *CObject::runEvent(const CString &eventName, CAttrMap &params) {
    // Looks only in this object's class table; a name that is not there is an error, not something
    // passed over.
    auto *node = m_eventTable != nullptr ? m_eventTable->find(eventName) : nullptr;
    if (node == nullptr)
        return addError(nullptr, kUnit, __LINE__, m_fullName,
                        "@tarnstr_CObject_runEvent_UnknownEvent Unknown event '%1'.", eventName);
    TARN_PASS_ON(node->value.run(this, params));
    return nullptr;
}

void CObject::listenObject(const CString &senderFullName, const CString &eventName, const CString &handlerName) {
    // The handler comes from this object's own event table; an unknown name is only logged.
    auto *handler = m_eventTable != nullptr ? m_eventTable->find(handlerName) : nullptr;
    if (handler == nullptr) {
        debugLog(m_fullName, "Event handler '%s' not found in listenObject().", narrowText(handlerName).text8());
        return;
    }
    // Remembered per sender and event, so that unlistenObject and deinit can withdraw it from the
    // server; a second call for the same pair replaces the handler.
    m_subscriptions.findOrInsert(senderFullName)->value.findOrInsert(eventName)->value = handler->value;
    // Without a server the subscription is only kept here.
    if (m_notifyServer != nullptr)
        m_notifyServer->addListener(this, handler->value, handlerName, senderFullName, eventName);
}

void CObject::unlistenObject(const CString &senderFullName, const CString &eventName) {
    // Withdraws from the server only pairs that this object recorded; unknown pairs return at
    // once.
    auto *sender = m_subscriptions.find(senderFullName);
    if (sender == nullptr)
        return;
    auto *event = sender->value.find(eventName);
    if (event == nullptr)
        return;
    sender->value.removeNode(event);
    // A sender left without events is dropped from the map.
    if (sender->value.isEmpty())
        m_subscriptions.removeNode(sender);
    if (m_notifyServer != nullptr)
        m_notifyServer->removeListener(this, senderFullName, eventName);
}

CError *CObject::notify(const CString &eventName, bool post) {
    // An object without a server sends nothing and reports no error.
    if (m_notifyServer == nullptr)
        return nullptr;
    CAttrMap params;
    return notifyWithParams(eventName, params, post);
}

CError *CObject::notifyWithParams(const CString &eventName, CAttrMap &params, bool post) {
    if (m_notifyServer == nullptr)
        return nullptr;
    // Sent under this object's full name, so listeners registered for that name are reached
    // whatever object carries it.
    TARN_PASS_ON(m_notifyServer->notify(m_fullName, eventName, params, post));
    return nullptr;
}

void CObject::runEventBridged(const CString &sender, const CString &handlerName, CAttrMap &params) {
    // Posts a call of one of this object's handlers to the bridge owner of this object or of its
    // nearest ancestor with a bridge, so that it runs on that bridge's thread. Without an owner
    // the call is dropped; a failing post is logged and dropped.
    CObjectEventBridge *bridge = nullptr;
    if (findBridgeOwner(this, nullptr, &bridge) == nullptr)
        return;
    params.findOrInsert("sender")->value.setFromText(sender);
    params.findOrInsert("listener")->value.setFromText(m_fullName);
    params.findOrInsert("listener-id")->value.setInt(m_listenerId);
    params.findOrInsert("listener-proc")->value.setFromText(handlerName);
    if (CError *error = bridge->post(params))
        logAndRelease(error);
}

// --- withdrawal ---

void CObject::removeChild(CObject *child) {
    // The hook runs before any unlinking, while the child can still be found by name.
    onRemoveChild(child);
    int32_t index = m_children.indexOf(child);
    if (index >= 0)
        m_children.remove(index);

    // The "name" attribute gives the base and order id under which the child was filed; a name set
    // since addChild may no longer match.
    const CChildName parsed = parseChildName(child->getAttrString("name"));
    auto *filed = m_childrenByName.find(parsed.base);
    auto *entry = filed != nullptr ? filed->value.find(parsed.orderId()) : nullptr;
    if (entry == nullptr || entry->value != child) {
        // The name no longer leads to where the child was filed; look for the child itself.
        entry = nullptr;
        for (auto &names : m_childrenByName) {
            for (auto &ids : names.value) {
                if (ids.value == child) {
                    filed = &names;
                    entry = &ids;
                    break;
                }
            }
            if (entry != nullptr)
                break;
        }
    }
    if (entry != nullptr) {
        filed->value.removeNode(entry);
        // A base name without children left is dropped.
        if (filed->value.isEmpty())
            m_childrenByName.removeNode(filed);
    }

    // A template holder is dropped from every name it is filed under; the next node is fetched
    // before the current one is removed.
    if (child->m_templateData != nullptr) {
        for (auto *held = m_templates.first(); held != nullptr;) {
            auto *next = m_templates.next(held);
            if (held->value == child)
                m_templates.removeNode(held);
            held = next;
        }
    }
}

void CObject::deinit() {
    // Withdraws every server registration; the inner maps are emptied while the sender keys
    // remain.
    for (auto &sender : m_subscriptions) {
        if (m_notifyServer != nullptr) {
            for (auto &event : sender.value)
                m_notifyServer->removeListener(this, sender.key, event.key);
        }
        sender.value.clear();
    }
    // Unlinks both directions of each attribute binding, first the sources this object watches,
    // then the watchers of this object.
    for (auto &watched : m_watched) {
        if (auto *node = watched.key->m_watchers.find(this))
            watched.key->m_watchers.removeNode(node);
    }
    for (auto &watcher : m_watchers)
        watcher.key->m_watched.remove(this);
    m_watched.clear();
    m_watchers.clear();
}

void CObject::detachFromParent() {
    if (m_parent != nullptr)
        m_parent->removeChild(this);
}

CError *CObject::onWatchedAttr(CObject *, const CString &name, const CAttrValue &value) {
    // The source expanded its text when it was set; what arrives here is a value, never text to interpret, so
    // braces that a source holds (a settings item, say) cannot reach further objects or bind them.
    TARN_PASS_ON(storeValue(name, value, true, false));
    return nullptr;
}

CError *CObject::releaseChildBridged(CAttrMap &params) {
    CString sender(params.findOrInsert("sender")->value.getText());
    // "sender" holds the full name of the child that asked to be released, found from the root; an
    // object no longer found is passed over.
    if (CObject *object = findObject(sender))
        releaseObject(object);
    return nullptr;
}

// --- descriptions and run-time templates ---

CError *CObject::loadDescription(const CString &resourceName, bool runInit) {
    CResourceReader reader;
    TARN_PASS_ON(reader.open(resourceName));

    int64_t size = 0;
    TARN_PASS_ON(reader.getSize(size));
    // The sizes below are 32-bit, so larger resources are refused.
    if (size > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, m_fullName,
                        "@tarnstr_CObject_loadDescription_TooLarge Description '%1' is too large.", resourceName);

    CDescriptionStringTable *strings = nullptr;
    // Data that the reader holds in memory is used where it lies; other data is read into a block
    // first.
    if (const uint8_t *inPlace = reader.getData()) {
        TARN_PASS_ON(CDescriptionStringTable::create(strings, inPlace, static_cast<int32_t>(size)));
    } else {
        // A description read from a file: the table keeps the bytes, and every template copies its body.
        CMemoryBlock copy;
        TARN_PASS_ON(reader.read(copy.allocate(static_cast<int32_t>(size)), static_cast<int32_t>(size)));
        TARN_PASS_ON(CDescriptionStringTable::create(strings, copy));
    }

    CDescriptionCursor cursor = strings->rootCursor();
    // The description's root describes this object itself: its attributes and children are read
    // into it.
    CError *error = readNode(cursor, strings, strings->isBorrowed(), runInit, true, false, false);
    strings->release();
    return error != nullptr ? withLocation(error, kUnit, __LINE__, m_fullName) : nullptr;
}

CError *CObject::readNode(CDescriptionCursor &cursor, CDescriptionStringTable *strings, bool borrowed, bool runInit,
                          bool isRoot, bool skipAttrs, bool skipChildren) {
    if (isRoot) {
        // Only the root node of a description or template body carries a type index, skipped
        // before its kind.
        TARN_PASS_ON(cursor.skipTypeIndex());
    }
    uint8_t kind = 0;
    TARN_PASS_ON(cursor.readKind(kind));

    // Any nonzero kind makes this object a template holder: the record reads the body and the
    // object is finished at once, without attributes or children of its own.
    if (kind != 0) {
        // The root element of a template body must be an element: a template there would make every instance
        // a template holder that instantiates itself again.
        if (skipAttrs || skipChildren)
            return addError(nullptr, kUnit, __LINE__, m_fullName,
                            "@tarnstr_CObject_readNode_NestedTemplate Run-time template body holds a template.");
        CTemplateRecord *record = new CTemplateRecord();
        if (CError *error = record->read(cursor, strings, borrowed)) {
            delete record;
            return withLocation(error, kUnit, __LINE__, m_fullName);
        }
        // A second template read replaces the first record.
        delete m_templateData;
        m_templateData = record;
        TARN_PASS_ON(initAttrs());
        TARN_PASS_ON(initChilds());
        m_state = kLoaded;
        return nullptr;
    }

    int32_t attrCount = 0;
    TARN_PASS_ON(cursor.readCount(attrCount));
    if (skipAttrs) {
        TARN_PASS_ON(cursor.skipAttributes(attrCount));
    } else {
        for (int32_t i = 0; i < attrCount; ++i) {
            const CString *name = nullptr;
            const CString *value = nullptr;
            TARN_PASS_ON(cursor.readAttribute(*strings, name, value));
            // Empty and "false" values only matter for an attribute the object holds already.
            if ((value->isEmpty() || value->equals("false")) && !hasAttr(*name))
                continue;
            // Handlers are queued here, not run: they run in initAttrs when runInit is set, and
            // otherwise stay queued.
            TARN_PASS_ON(setAttr(*name, *value, false));
        }
    }

    // init and initAttrs run after the attributes and before the children are read, so the queued
    // handlers have run when the children are built; initChilds follows the children.
    if (runInit) {
        TARN_PASS_ON(init());
        TARN_PASS_ON(initAttrs());
    }

    if (!skipChildren) {
        int32_t childCount = 0;
        TARN_PASS_ON(cursor.readCount(childCount));
        for (int32_t i = 0; i < childCount; ++i) {
            const CString *tag = nullptr;
            const CString *name = nullptr;
            TARN_PASS_ON(cursor.readChild(*strings, tag, name));
            CObject *child = nullptr;
            if (CError *error = addChild(&child, *tag, *name, false)) {
                // An addChild that fails after linking leaves the child set, so it is released
                // here.
                if (child != nullptr)
                    releaseObject(child);
                return withLocation(error, kUnit, __LINE__, m_fullName);
            }
            CError *error = cursor.enterNode();
            // leaveNode is called only after a successful enterNode.
            if (error == nullptr) {
                // Children are always read with runInit, so each one is initialised as it is
                // built.
                error = child->readNode(cursor, strings, borrowed, true, false, false, false);
                cursor.leaveNode();
            }
            if (error != nullptr) {
                releaseObject(child);
                return withLocation(error, kUnit, __LINE__, m_fullName);
            }
            // A template is filed under the name the description gives it, so that of two templates of one
            // name the later one counts, although the object of the later one is named with an order id.
            if (child->m_templateData != nullptr)
                m_templates.findOrInsert(*name)->value = child;
        }
    }

    if (runInit) {
        TARN_PASS_ON(initChilds());
        m_state = kLoaded;
    }
    return nullptr;
}

CError *CObject::readTemplate(bool attrsOnly) {
    CTemplateRecord *record = m_sourceTemplate->m_templateData;
    CDescriptionCursor cursor = record->bodyCursor();
    // attrsOnly reads only the body's attributes and skips its children; otherwise only the
    // children are read. No init runs inside, since init and initAttrs are the callers.
    return readNode(cursor, record->strings(), record->isBorrowed(), false, true, !attrsOnly, attrsOnly);
}

CError *CObject::createFromTemplate(CObject **child, const CString &templateName, const CString &childName,
                                    const CAttrMap *creationAttrs, const CAttrMap *attrs, bool typeOk(CObject *),
                                    int castLine) {
    CObject *made = nullptr;
    if (CError *error = addChild(&made, templateName, childName, true)) {
        // On failure a made object is kept only when it passes typeOk, so the caller receives
        // either null or an object of the expected class.
        if (made != nullptr && !typeOk(made)) {
            releaseObject(made);
            made = nullptr;
        }
        *child = made;
        return withLocation(error, kUnit, __LINE__, m_fullName);
    }
    // An object of the wrong class is released and reported at castLine, the caller's line.
    if (!typeOk(made)) {
        releaseObject(made);
        return addError(nullptr, kUnit, castLine, m_fullName,
                        "@tarnstr_CObject_createChild_InvalidObjectClass Object of invalid class created (child tag "
                        "'%1', child name '%2').",
                        templateName, childName);
    }
    *child = made;
    made->m_creationAttrs = creationAttrs;
    // attrs are set, deferred, before init; init then applies the template's attributes and the
    // creation attributes, so a name that attrs and the template share ends with the template's
    // value, and creationAttrs win over both.
    if (attrs != nullptr) {
        if (CError *error = made->setAttrs(*attrs, false)) {
            // Cleared on failure too, since the map belongs to the caller.
            made->m_creationAttrs = nullptr;
            return withLocation(error, kUnit, __LINE__, m_fullName);
        }
    }
    CError *error = made->init();
    // The map belongs to the caller and is applied only here.
    made->m_creationAttrs = nullptr;
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__, m_fullName);
    // The handlers queued from all three sources run here, then the template's children are built.
    TARN_PASS_ON(made->initAttrs());
    TARN_PASS_ON(made->initChilds());
    return nullptr;
}

CError *CObject::createChild(CObject **child, const CString &templateName, const CString &childName, bool check,
                             const CAttrMap *creationAttrs, const CAttrMap *attrs) {
    // With check set, a missing template is reported up front; without it, addChild falls back to
    // using the name as a tag.
    if (check && !hasTemplate(templateName))
        return noTemplateError(this, templateName, __LINE__);
    *child = nullptr;
    // Accepts an object of any class.
    return createFromTemplate(
        child, templateName, childName, creationAttrs, attrs, [](CObject *) { return true; }, __LINE__);
}

} // namespace tarn
