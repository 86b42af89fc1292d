// The root view without a network: its two pages and the page callback, the return action of the
// system configuration pane, its look whatever the process default, and what a connection module
// does to it, with modules that are made but never started (so nothing is sent): the page, the
// display name, the gateways it registers with (one of each kind at a time) and what it leaves
// when it goes. The pages following a real connection are tested in the gui_loopback tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "automation/CompleteAutomationUpdateGateway.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/RootView.h"
#include "juce/JUCECallbackMechanism.h"

namespace {

using Node = ViewTreeDescription::Node;
using Page = WindowContext::SelectedPage;

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

/** RootView's subscriber bases are private: a C-style cast reaches them, to ask a gateway whether
 *  it holds this very subscriber. */
const orvacommon::IControlPointValueSubscriber* valueSubscriberOf(RootView& root) {
  return (const orvacommon::IControlPointValueSubscriber*)&root;
}
orvacommon::IAutomationSubscriber* automationSubscriberOf(RootView& root) {
  return (orvacommon::IAutomationSubscriber*)&root;
}

class RootViewTest : public guitest::GuiTest {
 protected:
  std::unique_ptr<RootView> makeRoot() { return std::make_unique<RootView>(parameters, client); }
  std::unique_ptr<orvacommon::CoreConnectionModule> moduleNamed(const char* name) {
    return std::make_unique<orvacommon::CoreConnectionModule>(&mechanism, zorbel::String(name));
  }
  std::unique_ptr<orvacommon::CoreConnectionModule> moduleAt(const char* address, zorbel::uint32 portWord) {
    zorbel::IPAddress ip;
    EXPECT_TRUE(ip.SetFromString(address).IsOK()) << address;
    return std::make_unique<orvacommon::CoreConnectionModule>(&mechanism, orvacommon::CoreConnectionTarget(ip, portWord));
  }
  static Page shownPage(RootView& root) {
    EXPECT_NE(root.getDiscoveryView().isVisible(), root.getSingleChannelView().isVisible()) << "exactly one page";
    return root.getDiscoveryView().isVisible() ? Page::Discovery : Page::SingleChannel;
  }
  static bool registeredWith(RootView& root, orvacommon::CoreConnectionModule& module) {
    return module.GetMixerGateway()->IsSubscriberRegistered(valueSubscriberOf(root)) &&
           module.GetAutomationGateway()->IsAutomationSubscriberRegistered(automationSubscriberOf(root));
  }
  static bool registeredWithEither(RootView& root, orvacommon::CoreConnectionModule& module) {
    return module.GetMixerGateway()->IsSubscriberRegistered(valueSubscriberOf(root)) ||
           module.GetAutomationGateway()->IsAutomationSubscriberRegistered(automationSubscriberOf(root));
  }

  zorbel::JUCECallbackMechanism mechanism;  // the unstarted modules' (never signalled)
  ZonegramClient client;
  pagetest::CountingParameters parameters;
};

TEST_F(RootViewTest, WithoutAModuleItShowsTheDiscoveryPageOverTheWholeEditor) {
  auto root = makeRoot();
  const Node tree = describe(*root);
  EXPECT_EQ(tree.className, "RootView");
  EXPECT_EQ(tree.bounds.toString(), "0 0 800 512");
  ASSERT_EQ(tree.children.size(), 2u);
  EXPECT_EQ(tree.children[0].className, "DiscoveryView");
  EXPECT_EQ(tree.children[1].className, "SingleChannelView");
  for (const Node& page : tree.children) EXPECT_EQ(page.bounds.toString(), "0 0 800 512") << page.className;
  EXPECT_EQ(shownPage(*root), Page::Discovery);
  EXPECT_EQ(root->getWindowContext().connectedSystemName.get(), "");
  // The pages' client listeners and the root view itself, all gone with it.
  EXPECT_GE(client.getNumListeners(), 3);
  root.reset();
  EXPECT_EQ(client.getNumListeners(), 0);
}

TEST_F(RootViewTest, ThePageFollowsTheSelectedPageEveryTimeItIsSet) {
  auto root = makeRoot();
  WindowContext& context = root->getWindowContext();
  std::vector<Page> heard;
  TouchHandle follower(context.selectedPage.add([&](Page p) { heard.push_back(p); }));
  heard.clear();
  const Page sequence[] = {Page::SingleChannel, Page::SingleChannel, Page::Discovery, Page::Discovery};
  for (Page p : sequence) {
    context.selectedPage.set(p);
    EXPECT_EQ(shownPage(*root), p);
    // The hidden page keeps its bounds.
    EXPECT_EQ(root->getDiscoveryView().getBounds(), root->getLocalBounds());
    EXPECT_EQ(root->getSingleChannelView().getBounds(), root->getLocalBounds());
  }
  EXPECT_EQ(heard.size(), 4u) << "a value set again reaches every callback again";
  follower.release();
}

TEST_F(RootViewTest, TheSystemButtonOfTheSingleChannelPageReturnsToDiscovery) {
  auto root = makeRoot();
  root->getWindowContext().selectedPage.set(Page::SingleChannel);
  auto* systemButton = pagetest::find<CustomTextButton>(root->getSingleChannelView());
  ASSERT_NE(systemButton, nullptr);
  systemButton->triggerClick();
  ASSERT_TRUE(pumpUntil([&] { return root->getDiscoveryView().isVisible(); }));
  EXPECT_EQ(shownPage(*root), Page::Discovery);
}

TEST_F(RootViewTest, DrawsWithItsOwnLookWhateverTheProcessDefault) {
  auto root = makeRoot();
  juce::LookAndFeel_V4 other;
  juce::LookAndFeel::setDefaultLookAndFeel(&other);
  EXPECT_NE(dynamic_cast<CustomLookAndFeel*>(&root->getLookAndFeel()), nullptr);
  auto drawn = record(*root);
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  const auto background = drawn->fillsOf(palette().paneBackground);
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(background[0]->bounds, juce::Rectangle<float>(0, 0, 800, 512));
  const auto title = drawn->findText("Connect to a Zonegram System");
  ASSERT_TRUE(title) << drawn->log();
  EXPECT_EQ(title->fontHeight, 17.0f) << "the label drawn by the editor's look";
  EXPECT_EQ(title->typefaceName, CustomLookAndFeel::getCustomTypeface()->getName());
}

TEST_F(RootViewTest, DisplayNameOfAModule) {
  struct Case {
    const char* what;
    std::unique_ptr<orvacommon::CoreConnectionModule> module;
    const char* name;
  };
  Case cases[] = {
      {"by name: the system name", moduleNamed("Stage"), "Stage"},
      {"a name from the network is shown as it is", moduleNamed("[%s]:%u {}"), "[%s]:%u {}"},
      {"a name with control characters on one line", moduleNamed("Stage\r\nHall\a"), "Stage‹CR›‹LF›Hall‹07›"},
      {"a name that only looks escaped is shown as it is", moduleNamed("Stage\\r\\nHall"), "Stage\\r\\nHall"},
      {"bytes that are no UTF-8 are marked", moduleNamed("B\xfchne\xff"), "B‹FC›hne‹FF›"},
      {"by address, port word 0: the bare address", moduleAt("::1", 0), "::1"},
      {"by address with its interface", moduleAt("fe80::1@4", 0), "fe80::1@4"},
      {"by address, the port the low 16 bits of the word", moduleAt("fe80::1@4", 103538), "[fe80::1@4]:38002"},
      {"by address, a word without low bits shows no port", moduleAt("fe80::1@4", 131072), "fe80::1@4"},
      {"by address with a port", moduleAt("::1", 38002), "[::1]:38002"},
      {"an IPv4 address in the library's IPv6 text form", moduleAt("10.0.0.5", 0), "::10.0.0.5"},
      {"neither a name nor an address", moduleNamed(""), "n/a"},
  };
  auto root = makeRoot();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RootView::displayNameOf(*c.module), c.name);
    root->getWindowContext().selectedPage.set(Page::Discovery);
    root->coreConnectionModuleCreated(*c.module);
    EXPECT_EQ(root->getWindowContext().connectedSystemName.get(), c.name);
    EXPECT_EQ(shownPage(*root), Page::SingleChannel) << "a new module shows the single-channel page, connected or not";
    EXPECT_EQ(describe(root->getSingleChannelView()).find("SystemConfigPaneView/CustomTextButton")->fact("text"),
              c.name);
    if (c.module->GetSystemName().StartsWith("Stage\r"))
      snapshot(*pagetest::find<SystemConfigPaneView>(root->getSingleChannelView()),
               "SystemConfigPaneView-controlCharacters");
  }
  root.reset();  // before the modules: it leaves the last one's gateways
}

TEST_F(RootViewTest, ItFollowsOneModuleAtATimeAndLeavesItsGatewaysWhenItGoes) {
  auto first = moduleNamed("Stage");
  auto second = moduleAt("::1", 0);
  auto root = makeRoot();
  root->coreConnectionModuleCreated(*first);
  EXPECT_TRUE(registeredWith(*root, *first));
  root->coreConnectionModuleCreated(*second);
  EXPECT_FALSE(registeredWithEither(*root, *first)) << "moved off the old module's gateways";
  EXPECT_TRUE(registeredWith(*root, *second));
  root->coreConnectionModuleCreated(*second);  // the same module again changes nothing
  EXPECT_TRUE(registeredWith(*root, *second));

  // A state change of gateways that are not connected shows the discovery page.
  root->updatePageFromConnectionState();
  EXPECT_EQ(shownPage(*root), Page::Discovery);

  // The module goes first: its gateways let go of the view, which then asks the null gateways.
  second.reset();
  root->getWindowContext().selectedPage.set(Page::SingleChannel);
  root->updatePageFromConnectionState();
  EXPECT_EQ(shownPage(*root), Page::Discovery);

  // The view goes first: it leaves the module's gateways.
  root->coreConnectionModuleCreated(*first);
  ASSERT_TRUE(registeredWith(*root, *first));
  auto* const value = valueSubscriberOf(*root);
  auto* const automation = automationSubscriberOf(*root);
  root.reset();
  EXPECT_FALSE(first->GetMixerGateway()->IsSubscriberRegistered(value));
  EXPECT_FALSE(first->GetAutomationGateway()->IsAutomationSubscriberRegistered(automation));
  EXPECT_EQ(client.getNumListeners(), 0);
}

}  // namespace
