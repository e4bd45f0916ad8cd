#pragma once
// Reads by name of undeclared attributes. Every reader of CObject (getAttrBool, getAttrInt, getAttrReal,
// getAttrString, findAttr; hasAttr, answered in the header, is asked only before reading the same name) is a
// read by name of the code; a build made with the read recorder (the tests'
// build, TARN_ATTR_READ_RECORDER) passes each one whose name the object's class record does not declare
// (CObjectClass::declaresAttr) to the recorder installed here, so that a test can list what the code reads
// without a declaration. Left out, by rule: plain objects (the default class record and the registry types of
// free-form data declare every name), every object's own "name" and "full-name" (the tree writes them when it
// links the object), and what the object unit itself does with attributes by name (the references and
// bindings that descriptions write, the description loader). Other builds carry no recording at all. Defined
// with the readers, in the object unit.

namespace tarn {

class CObject;
class CString;

using UndeclaredReadRecorder = void (*)(const CObject *object, const CString &name);

// True when this build records (the readers call the recorder).
bool recordsUndeclaredReads();
// Installs the recorder, or removes it with null; the previous one comes back. Reads happen on any thread:
// the recorder guards what it keeps.
UndeclaredReadRecorder setUndeclaredReadRecorder(UndeclaredReadRecorder recorder);

} // namespace tarn
