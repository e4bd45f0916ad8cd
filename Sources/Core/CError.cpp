/*
 * Builds and consumes error chains. addError appends a formatted message and a location entry,
 * either to an existing error or to a new one. withLocation appends only a location as the error
 * passes up through callers. getErrorText and logAndRelease use up an error and delete it;
 * logError only writes its entries.
 */
#include "Core/CError.h"

#include "Core/DebugLog.h"

#include <initializer_list>

namespace tarn {

CError *addError(CError *previous, const CString &sourcePath, int32_t line, const CString &context,
                 const CString &message, const CString &argument1, const CString &argument2, const CString &argument3,
                 const CString &argument4, const CString &argument5) {
    // A null previous starts a new error, so the first failure creates the chain and every later
    // layer adds to it.
    CError *error = previous ? previous : new CError;

    if (!message.isEmpty()) {
        // "@tarnstr_Class_method_Name text": users and logs see the text alone.
        int32_t space = message.charAt(0) == '@' ? message.find(' ') : -1;
        CString pattern = space >= 0 ? message.substring(space + 1) : message;
        CStringList arguments;
        for (const CString *argument : {&argument1, &argument2, &argument3, &argument4, &argument5})
            arguments.addBorrowed(argument);
        CString text;
        pattern.format(arguments, text);
        arguments.releaseBorrowed();
        error->add(text);
    }

    // The location reads as "path( 42 )", or as "path( 42 ) // context" when a context is given.
    CString location(sourcePath);
    location.append("( ");
    location.append(CString::fromInt(line, 0, 10));
    if (context.isEmpty()) {
        location.append(" )");
    } else {
        location.append(" ) // ");
        location.append(context);
    }
    error->add(location);
    return error;
}

bool getErrorText(CError *error, CString &text, bool allEntries) {
    text.resize(0, false);
    if (!error)
        return false;
    // With allEntries false only entry 0 is kept, the first message added; each entry ends with
    // CRLF.
    int32_t count = allEntries ? error->count() : (error->count() > 0 ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        if (const CString *entry = error->at(i))
            text.append(*entry);
        text.append("\r\n");
    }
    // The error is consumed here, so the caller must not use or delete it afterwards.
    delete error;
    return true;
}

void logError(const CError *error) {
    for (const CString *entry : *error)
        writeDebugLog(entry ? *entry : emptyString);
}

void logAndRelease(CError *error) {
    if (!error)
        return;
    logError(error);
    delete error;
}

CError *withLocation(CError *error, const CString &sourcePath, int32_t line, const CString &context) {
    if (!error)
        return nullptr;
    // Passing an empty message skips the text entry, so only the location is added.
    return addError(error, sourcePath, line, context, emptyString);
}

} // namespace tarn
