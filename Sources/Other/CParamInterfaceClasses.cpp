/*
 * Maps each class name of the editor channel to its create and attribute-table functions: the
 * engine-side and editor-side audio interfaces and the two uni connectors.
 */
#include "Other/CParamInterfaceClasses.h"

#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Other/CParamInterfaceUni.h"

namespace tarn {

// The record with an empty name and null functions ends the table; the base connector's record
// uses the plain object attribute table.
const CRegistryRecord interfaceClassTable[] = {
    {"audio:interface-base", CAudioInterfaceBase::create, CAudioInterfaceBase::buildAttrTable},
    {"audio:interface-client", CAudioInterfaceClient::create, CAudioInterfaceClient::buildAttrTable},
    {"other:param-interface-base-connector-uni", CParamInterfaceBaseConnectorUni::create, CObject::buildAttrTable},
    {"other:param-interface-client-connector-uni", CParamInterfaceClientConnectorUni::create,
     CParamInterfaceClientConnectorUni::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
