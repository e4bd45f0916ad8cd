#pragma once
// Instances of the plug-in made as the binding makes them, through the VST 2 create call, over the product's
// shared description loaded from the embedded resource as start-up loads it, with an application object of
// the test's own. Settings come from scratch folders. Instances not closed by the test are closed at the end.
#include "Audio/VST/CAudioWrapperVST.h"
#include "Audio/VST/VstAbi.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"
#include "Support/ScratchStores.h"

#include <string>
#include <vector>

namespace tarn::test {

class PluginInstances {
public:
    PluginInstances() = default;
    PluginInstances(const PluginInstances &) = delete;
    PluginInstances &operator=(const PluginInstances &) = delete;
    ~PluginInstances() { stop(); }

    // "" when the shared description loaded, else what failed.
    std::string start() {
        CClassRegistry &classes = CClassRegistry::global();
        if (classes.classCount() == 0)
            if (CError *error = classes.fill())
                return describe(error);
        CResourceReader::buildIndex();
        if (CObject::getSharedRoot() != nullptr)
            return "a shared root exists already";
        m_previousApp = application;
        application = &m_app;
        m_started = true;
        if (CError *error = CApplication::initSharedObject(CString("SharedData.xml")))
            return describe(error);
        return "";
    }

    vst::EffectRecord *make(vst::HostCallback host) {
        vst::EffectRecord *effect = CAudioWrapperVST::create(host);
        if (effect != nullptr)
            m_made.push_back(effect);
        return effect;
    }

    void close(vst::EffectRecord *effect) {
        for (auto it = m_made.begin(); it != m_made.end(); ++it)
            if (*it == effect) {
                m_made.erase(it);
                effect->dispatcher(effect, vst::kEffClose, 0, 0, nullptr, 0.0f);
                return;
            }
    }

    void stop() {
        while (!m_made.empty())
            close(m_made.back());
        if (!m_started)
            return;
        if (CObject *shared = CObject::getSharedRoot(); shared != nullptr) {
            CObject::setSharedRoot(nullptr);
            releaseObject(shared);
        }
        application = m_previousApp;
        m_started = false;
    }

private:
    static std::string describe(CError *error) {
        std::string text;
        if (error != nullptr && error->count() > 0) {
            const CString &message = *error->at(0);
            for (int32_t i = 0; i < message.length(); ++i)
                text += static_cast<char>(message.charAt(i));
        }
        delete error;
        return text.empty() ? std::string("failed") : text;
    }

    ScratchStores m_stores;
    CApplication m_app;
    CApplication *m_previousApp = nullptr;
    bool m_started = false;
    std::vector<vst::EffectRecord *> m_made;
};

// Sets an instance up as a host does before it plays: the rate, the largest block, resumed.
inline void resume(vst::EffectRecord *effect, float rate, intptr_t block) {
    effect->dispatcher(effect, vst::kEffSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, vst::kEffSetBlockSize, 0, block, nullptr, 0.0f);
    effect->dispatcher(effect, vst::kEffMainsChanged, 0, 1, nullptr, 0.0f);
}

} // namespace tarn::test
