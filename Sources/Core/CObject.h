#pragma once

#include "Core/CArray.h"
#include "Core/CAttrValue.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CNotifyServer;
class CObjectEventBridge;
class CDescriptionCursor;
class CDescriptionStringTable;
class CTemplateRecord;

// Base of every object of a description tree: a registry type's class record, an attribute map, an ordered
// list of named children, run-time templates, a parent and a root, a dotted full name, the tree's
// notification server and the object's subscriptions and attribute bindings.
//
// A tree is built, changed and released on the thread that owns it; nothing here locks, except drawing a
// listener id from the tree's notification server. Objects are released with releaseObject, never deleted
// directly while they are linked.
//
// Lifecycle states: 0 created, 1 after init, 2 after initAttrs, 3 after initChilds, 4 loaded (set only by the
// description loader). Derived classes override init, initAttrs and initChilds calling the base first, and
// deinit calling the base last.
class CObject : public CCheckedObject {
public:
    // Children of one parent by order id, per base name.
    using ChildIdMap = CTreeMap<int32_t, CObject *>;
    // Watcher's bindings: attribute name on the watched object -> attribute name on the watcher.
    using NameMap = CTreeMap<CString, CString>;
    // Subscriptions of one sender: event name -> the entry of the handler that runs.
    using SubscriptionMap = CTreeMap<CString, CEventEntry>;

    // Lifecycle states.
    static constexpr int32_t kCreated = 0;
    static constexpr int32_t kInitialised = 1;
    static constexpr int32_t kAttrsApplied = 2;
    static constexpr int32_t kChildrenInitialised = 3;
    static constexpr int32_t kLoaded = 4;

    // An empty object: no class record, no parent, state 0, not read-only, no event bridge.
    CObject();
    // Frees what the object owns; a root also deletes its tree's notification server. Neither releases
    // children nor touches other objects: releaseObject and deinit have done that.
    ~CObject() override;

    // --- virtual operations ---

    // Applies the source template's root attributes, then the creation attributes, handlers deferred; state 1.
    virtual CError *init();
    // Runs the deferred attribute handlers, the one queued last first; state 2; then creates the source
    // template's children.
    virtual CError *initAttrs();
    // Read-only exactly when no shared root exists; state 3. Never fails.
    virtual CError *initChilds();
    // A child was linked. Returns null.
    virtual CError *onAddChild(CObject *child);
    // Unlinks a child without releasing it.
    virtual void removeChild(CObject *child);
    // A child is about to be unlinked. Does nothing.
    virtual void onRemoveChild(CObject *child);
    // Withdraws every subscription and attribute binding of the object.
    virtual void deinit();
    // Asks the parent, if any, to unlink this object.
    virtual void detachFromParent();
    // An attribute this object binds to changed on `watched`; name is this object's own name for it.
    // Sets that attribute with its handler run at once.
    virtual CError *onWatchedAttr(CObject *watched, const CString &name, const CAttrValue &value);
    // The handler of "release-child-bridged": releases the object that "sender" names. Returns null.
    virtual CError *releaseChildBridged(CAttrMap &params);

    // --- registry ---

    // The creator of the plain-object types: a CObject with the given class record.
    static CObject *create(CObjectClass *record);
    // The table builder of the base class: the event "release-child-bridged". Every builder chain starts here.
    static void buildAttrTable(CObjectClass *record);
    // Adds a type to the process-wide creator registry; a duplicate gives an error.
    static CError *registerCreator(const CString &typeName, CObjectCreator creator, CObjectClass *record);
    // Sets the class record and its event table and clears the deferred-handler list; creators call it.
    void setClassRecord(CObjectClass *record);

    // --- identity ---

    CObjectClass *getClassRecord() const { return m_classRecord; }
    const CEventTable *getEventTable() const { return m_eventTable; }
    // The object's name (its "name" attribute); empty for a root.
    const CString &getName() const { return getAttrString("name"); }
    const CString &getFullName() const { return m_fullName; }
    const CString &getTag() const { return m_tag; }
    CObject *getParent() const { return m_parent; }
    CObject *getRoot() const { return m_root; }
    int32_t getState() const { return m_state; }
    void setState(int32_t state) { m_state = state; }
    bool isReadOnly() const { return m_readOnly != 0; }
    int32_t getListenerId() const { return m_listenerId; }
    CNotifyServer *getNotifyServer() const { return m_notifyServer; }
    // The id of the tree's notification server; the object must have one.
    int32_t getNotifyId() const;

    int32_t getChildCount() const { return m_children.count(); }
    CObject *getChild(int32_t index) const { return m_children[index]; }
    const CArray<CObject *> &getChildren() const { return m_children; }

    // The template object an instance was made from, or null.
    CObject *getSourceTemplate() const { return m_sourceTemplate; }
    // The template record of an object that stands for a run-time template, or null.
    CTemplateRecord *getTemplateData() const { return m_templateData; }

    // --- event bridge ---

    // Makes this object the owner of an event bridge created on the thread threadId: objects below it reach
    // that thread through it. The object does not own the bridge.
    void setEventBridge(CObjectEventBridge *bridge, uint32_t threadId);
    CObjectEventBridge *getEventBridge() const { return m_eventBridge; }
    uint32_t getBridgeThreadId() const { return m_bridgeThreadId; }
    bool ownsEventBridge() const { return m_noBridge == 0; }
    // The object itself or its nearest ancestor that owns an event bridge, or null; with an owner, threadId
    // and bridge receive its bridge thread id and bridge (they are left alone otherwise).
    static CObject *findBridgeOwner(CObject *object, uint32_t *threadId, CObjectEventBridge **bridge);

    // --- the shared root ---

    // The root of the shared description, reached by "shared::" paths; null while there is none.
    static CObject *getSharedRoot();
    static void setSharedRoot(CObject *root);

    // --- tree ---

    // Creates, names and links a child: the object of the tag's registry type (a plain object for a tag that
    // is not a registry type), or with fromTemplate the object of the run-time template of that name found in
    // this object, its ancestors or the shared root. `child` receives the object once it is linked, also when
    // onAddChild then fails. A tag of the registry vocabulary whose class does not exist is an error.
    CError *addChild(CObject **child, const CString &tagOrTemplate, const CString &name, bool fromTemplate);
    // Appends to the child array.
    void appendChild(CObject *child);
    // Makes a freshly constructed object a root: no parent, itself as root, the default class record.
    void initRoot();
    // Stores the tree's notification server and draws a listener id from it (-1 without a server).
    void setNotifyServer(CNotifyServer *server);
    // The run-time template of that name in this object, an ancestor, or the shared root; or null.
    CObject *findTemplate(const CString &name) const;
    bool hasTemplate(const CString &name) const { return findTemplate(name) != nullptr; }
    // Full-name tests: inside X (below it), or X itself or inside it. An empty X contains everything.
    bool isInside(const CString &fullName) const;
    bool isSameOrInside(const CString &fullName) const;
    // Asks the parent to release this object later, through the nearest event bridge; for an object that wants
    // to go from inside one of its own handlers.
    void releaseBridged();

    // --- attributes ---

    // Sets an attribute from text: references in braces are expanded, the text is typed and stored, the
    // attribute's handler runs now or is deferred to the next initAttrs, and watchers are informed. Nothing
    // happens on a read-only object or for an empty name.
    CError *setAttr(const CString &name, const CString &text, bool runNow);
    // The same for text from outside the descriptions (settings items, user input): stored as it stands,
    // without reference expansion, so it can neither read other attributes nor bind to them.
    CError *setAttrText(const CString &name, const CString &text, bool runNow);
    CError *setAttrInt(const CString &name, int32_t value, bool runNow);
    CError *setAttrReal(const CString &name, double value, bool runNow);
    // Sets an attribute from a value: a text with a reference is expanded like setAttr's, any other value is
    // copied with its type and cached forms.
    CError *setAttrValue(const CString &name, const CAttrValue &value, bool runNow);
    // Sets every entry of a map in name order, handlers deferred; with runDeferred the deferred handlers run
    // afterwards, the one queued last first.
    CError *setAttrs(const CAttrMap &attrs, bool runDeferred);

    // Readers of the object's own attributes (ancestors are not consulted); a missing attribute or one that
    // does not convert reads as false, 0, 0.0 or emptyString.
    bool getAttrBool(const CString &name) const;
    int32_t getAttrInt(const CString &name) const;
    double getAttrReal(const CString &name) const;
    const CString &getAttrString(const CString &name) const;
    bool hasAttr(const CString &name) const { return m_attrs.find(name) != nullptr; }
    // The entry of an attribute, or null.
    CAttrValue *findAttr(const CString &name) const;
    const CAttrMap &getAttrs() const { return m_attrs; }

    // Binds the attribute's handler to its entry on first use, then runs it now or queues it.
    CError *invokeAttrHandler(const CString &name, CAttrValue &value, bool runNow);
    // Tells every object that binds to the attribute; the first error stops.
    CError *notifyAttrWatchers(const CString &name, const CAttrValue &value);
    // The text of a reference by name or path for attribute `name`, or the default.
    CString resolveAttrRef(const CString &body, const CString &name, const CString &defaultText, bool ownOnly) const;
    // Makes a live binding of attribute `name` to the source that spec ("path attribute" or "child attribute")
    // names, and returns the source attribute's text now.
    CString bindAttr(const CString &name, const CString &spec);
    // Expands the references in braces of a text set on attribute `name`.
    CString expandRefs(const CString &name, const CString &text);

    // --- paths ---

    // The object a path names, resolved from this object; null when there is none.
    CObject *findObject(const CString &path) const;
    // The child that a segment (base name with an optional "#" selector) names; null when there is none.
    CObject *findChild(const CString &segment) const;
    // The full name the path denotes, also where the objects do not exist (yet); empty where it cannot.
    CString &resolveFullName(CString &output, const CString &path) const;
    CString resolveFullName(const CString &path) const {
        CString output;
        resolveFullName(output, path);
        return output;
    }

    // The object a path names, required to be a T. On a miss the output is left alone; on a wrong class it
    // receives null.
    template <class T>
    CError *findObjectChecked(T **output, const CString &path) const;
    // The object that one of this object's own attributes names, required to be a T. An empty attribute gives
    // null and, when required, an error.
    template <class T>
    CError *findObjectByAttr(T **output, const CString &attrName, bool required) const;

    // --- events ---

    // Runs an event of this object's class; a handler that takes parameters gets an empty map.
    CError *runEvent(const CString &eventName);
    CError *runEvent(const CString &eventName, CAttrMap &params);
    // Runs this object's handler `handlerName` whenever the object of that full name sends the event. A
    // handler that the class lacks is logged and nothing is subscribed.
    void listenObject(const CString &senderFullName, const CString &eventName, const CString &handlerName);
    void unlistenObject(const CString &senderFullName, const CString &eventName);
    // Sends an event to the subscribers through the tree's notification server; null without a server.
    CError *notify(const CString &eventName, bool post = false);
    CError *notifyWithParams(const CString &eventName, CAttrMap &params, bool post = false);
    // Runs a handler of this object later, on the thread of its event bridge; no effect without a bridge.
    void runEventBridged(const CString &sender, const CString &handlerName, CAttrMap &params);

    // --- descriptions and run-time templates ---

    // Loads a compiled description into this object. With runInit this object's init, initAttrs, children,
    // initChilds and state 4 follow its attributes; without, only its attributes and children are read.
    CError *loadDescription(const CString &resourceName, bool runInit);
    // Reads one node at the cursor into this object and advances the cursor past it.
    CError *readNode(CDescriptionCursor &cursor, CDescriptionStringTable *strings, bool borrowed, bool runInit,
                     bool isRoot, bool skipAttrs, bool skipChildren);
    // Makes a new child from the run-time template of that name. creationAttrs (may be null) are applied by
    // the child's init after the template's own attributes; attrs (may be null) are set before init, so the
    // template's attributes win over them. `child` receives the new child as soon as it exists.
    CError *createChild(CObject **child, const CString &templateName, const CString &childName, bool check,
                        const CAttrMap *creationAttrs, const CAttrMap *attrs);
    // The same; the new child must be a T, else it is released and an error returned.
    template <class T>
    CError *createChild(T **child, const CString &templateName, const CString &childName, bool check,
                        const CAttrMap *creationAttrs, const CAttrMap *attrs);
    // Replaces `target` by a new object of the run-time template templateName, under target's parent and with
    // its name; the new object must be a T. The template is looked up first: when it does not exist the error
    // comes back and the target stays. `replacement` receives the new object as soon as it exists.
    template <class T = CObject>
    static CError *replaceByTemplate(CObject *target, const CString &templateName, T **replacement);

private:
    static CError *noTemplateError(const CObject *parent, const CString &templateName, int line);
    CError *runDeferred(CAttrValue *list);
    // Reads the source template's root attributes (attrsOnly) or its children into this instance.
    CError *readTemplate(bool attrsOnly);
    // The prelude of every attribute setter: false (nothing is set) on a read-only object or for an empty name.
    bool acceptsAttr(const CString &name) const;
    // The ending of every attribute setter: the entry holds the new value; its handler runs now or is deferred,
    // then its watchers are told.
    CError *storeAttr(const CString &name, CAttrValue &entry, bool runNow);
    // setAttr (expand set) and setAttrText (expand clear).
    CError *storeText(const CString &name, const CString &text, bool runNow, bool expand);
    // setAttrValue, with expand clear taking a text value as it stands.
    CError *storeValue(const CString &name, const CAttrValue &value, bool runNow, bool expand);
    CError *createFromTemplate(CObject **child, const CString &templateName, const CString &childName,
                               const CAttrMap *creationAttrs, const CAttrMap *attrs, bool typeOk(CObject *),
                               int castLine);
    CError *findError(const char *message, const CString &first, const CString &second, const CString &third,
                      int line) const;
    // The lines under which the lookup templates report, fixed so that they do not move with this header.
    static constexpr int kCheckedFindLine = 708;
    static constexpr int kCheckedCastLine = 717;
    static constexpr int kByAttrEmptyLine = 754;
    static constexpr int kByAttrFindLine = 765;
    static constexpr int kByAttrCastLine = 774;

    CObjectClass *m_classRecord;
    CAttrMap m_attrs;
    CAttrValue *m_deferred;
    CArray<CObject *> m_children;
    CObjectEventBridge *m_eventBridge;
    const CEventTable *m_eventTable;
    CString m_fullName;
    int32_t m_state;
    uint8_t m_readOnly;
    CTemplateRecord *m_templateData;
    const CAttrMap *m_creationAttrs;
    CObject *m_sourceTemplate;
    CTreeMap<CString, int32_t> m_childNameCounters;
    CTreeMap<CString, ChildIdMap> m_childrenByName;
    CTreeMap<CString, SubscriptionMap> m_subscriptions;
    // The tree's notification server (null in the shared tree). The object draws its listener id from it
    // (drawListenerId), registers and withdraws subscriptions (addListener, removeListener), sends through it
    // (notify) and reads its id (getId); the root deletes it.
    CNotifyServer *m_notifyServer;
    CObject *m_parent;
    CObject *m_root;
    int32_t m_listenerId;
    CString m_tag;
    CTreeMap<CString, CObject *> m_templates;
    uint32_t m_bridgeThreadId;
    uint8_t m_noBridge;
    CTreeMap<CObject *, NameMap> m_watchers;
    CTreeMap<CObject *> m_watched;
};

// Releases an object with its whole subtree: its deinit, then its children from a copy of the child array,
// last first, each released the same way, then its detachFromParent, then its deletion.
void releaseObject(CObject *object);

// --- templates ---

template <class T>
CError *CObject::findObjectChecked(T **output, const CString &path) const {
    CObject *found = findObject(path);
    if (found == nullptr)
        return findError("@tarnstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2')", path,
                         resolveFullName(path), emptyString, kCheckedFindLine);
    T *typed = dynamic_cast<T *>(found);
    *output = typed;
    if (typed == nullptr)
        return findError("@tarnstr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2')", path,
                         resolveFullName(path), emptyString, kCheckedCastLine);
    return nullptr;
}

template <class T>
CError *CObject::findObjectByAttr(T **output, const CString &attrName, bool required) const {
    const CString &path = getAttrString(attrName);
    if (path.isEmpty()) {
        *output = nullptr;
        if (!required)
            return nullptr;
        return findError("@tarnstr_CObject_findObjectByAttr_AttrEmpty Object name attribute '%1' cannot be empty.",
                         attrName, emptyString, emptyString, kByAttrEmptyLine);
    }
    CObject *found = findObject(path);
    if (found == nullptr)
        return findError("@tarnstr_CObject_findObjectByAttr_FindError Name attribute '%1' refers to a "
                         "non-existent object '%2' ('%3')",
                         attrName, path, resolveFullName(path), kByAttrFindLine);
    T *typed = dynamic_cast<T *>(found);
    *output = typed;
    if (typed == nullptr)
        return findError("@tarnstr_CObject_findObjectByAttr_CastError Name attribute '%1' refers to object '%2' "
                         "('%3') of incompatible type.",
                         attrName, path, resolveFullName(path), kByAttrCastLine);
    return nullptr;
}

template <class T>
CError *CObject::createChild(T **child, const CString &templateName, const CString &childName, bool check,
                             const CAttrMap *creationAttrs, const CAttrMap *attrs) {
    if (check && !hasTemplate(templateName))
        return noTemplateError(this, templateName, __LINE__);
    *child = nullptr;
    CObject *made = nullptr;
    CError *error = createFromTemplate(
        &made, templateName, childName, creationAttrs, attrs,
        [](CObject *object) { return dynamic_cast<T *>(object) != nullptr; }, __LINE__);
    *child = dynamic_cast<T *>(made);
    return error;
}

template <class T>
CError *CObject::replaceByTemplate(CObject *target, const CString &templateName, T **replacement) {
    *replacement = nullptr;
    CObject *parent = target->getParent();
    if (parent == nullptr || !parent->hasTemplate(templateName))
        return noTemplateError(parent != nullptr ? parent : target, templateName, __LINE__);
    CString name(target->getName());
    releaseObject(target);
    return parent->createChild(replacement, templateName, name, false, nullptr, nullptr);
}

} // namespace tarn
