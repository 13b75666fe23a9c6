/*
 * Starts the services the screen depends on, loads and instantiates the main template, then passes
 * the installation's settings to the managers. A failed loading step yields null and the later
 * ones are skipped, so the single check on the root covers them all.
 */
#include "UI/MainScreen.h"

#include "Core/Loom.h"
#include "Core/MainThread.h"
#include "Managers/LoadRes.h"
#include "Platform/Folders.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Log.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/Templates/Template.h"
#include "UI/AppComponents.h"
#include "UI/UIManager.h"

namespace Zove::UI {

namespace {

const Runtime::Logger log("MainScreen");

} // namespace

Runtime::Object* MainScreen::Build(const Platform::InstallationSettings& settings) {
    return Build(settings, Platform::Folders::ShippedFolder());
}

Runtime::Object* MainScreen::Build(const Platform::InstallationSettings& settings,
                                   const std::filesystem::path& shippedFolder) {
    Core::MainThread::Initialize();
    Core::Loom::Initialize();
    // Types and bundle lookup are registered before the template is instantiated, since it names
    // its components by type.
    AppComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    Managers::LoadRes::InstallBundleLookup();

    const auto file = shippedFolder / (std::string(BUNDLE) + ".ab");
    auto bundle = Runtime::AssetBundle::Open(file);
    auto asset = bundle ? bundle->LoadAsset(ASSET, Runtime::AssetType::Template) : nullptr;
    auto screen = asset ? Runtime::Template::FromAsset(*asset, bundle) : nullptr;
    auto* root = screen ? screen->Instantiate() : nullptr;
    if (!root) {
        log.Error("主界面无法创建: {}", file.string());
        return nullptr;
    }
    // The managers are looked up after Instantiate because the screen itself brings them; one that
    // is absent is skipped.
    if (auto* ui = UIManager::Instance())
        ui->pages = UIManager::PagesFrom(settings.pages);
    if (auto* res = Managers::LoadRes::Instance())
        res->commonList = settings.commonList;
    return root;
}

} // namespace Zove::UI
