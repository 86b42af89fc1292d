// The library's diagnostics service over an editor's view as a GUI object of the layer holds it:
// what it answers without a view or off the message thread, snapshots at scale 1 and 2 (and the
// scales and files it refuses), the folder they are kept inside, the description in the view
// tests' form as the host reads it back, clicks on buttons and on other components (a button's
// ended before the call returns), typing with Return into the address box, and the framework's
// global scale factor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ViewDescription.h"
#include "aax/DiagnosticsService.h"
#include "aax/ViewContentProvider.h"
#include "aax/sdk/AAX_CEffectGUI.h"
#include "aax/sdk/AAX_PlugInBinding.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/ImagePaneView.h"
#include "gui/views/PluginEditor.h"
#include "gui/views/ViewTreeDescription.h"
#include "plugin/PluginProcessor.h"

namespace diagnosticstest {
// Read by SetUp, which skips the test when it is false, before a processor or an editor is made.
extern bool gInPrivateNetwork;
}

namespace {

using Page = WindowContext::SelectedPage;

// The paths name a component by the class of each step, beginning with the child of the content
// component and not with the content itself. A number after # counts siblings of the same class
// from zero: with two systems listed, the row path with #1 is the second row and #2 finds nothing.
constexpr char kList[] = "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView";
constexpr char kRow[] =
    "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/DiscoveredSystemsListView::Row";
constexpr char kConnectManually[] = "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/CustomTextButton";
constexpr char kAddressBox[] = "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/TextBox";
constexpr char kSystemButton[] = "PluginEditor/RootView/SingleChannelView/SystemConfigPaneView/CustomTextButton";
constexpr char kChannelSnapshots[] =
    "PluginEditor/RootView/SingleChannelView/SetlistControlsPaneView/juce::TextButton#1";

/** A GUI object of the layer whose view is a plain component holding the processor's editor, as
 *  the host wrapper's content holds it; the content exists while hasContent is set. */
class EditorGUI : public AAX_CEffectGUI, public AAXClasses::ViewContentProvider {
 public:
  // The editor comes from the processor as a raw pointer that this object then owns. The content
  // takes over the editor's bounds, which fixes the size of snapshots at scale 1. It refers to the
  // editor as a child without owning it, and because it is declared after the editor it is
  // destroyed first.
  explicit EditorGUI(PluginProcessor& processor) {
    editor.reset(dynamic_cast<PluginEditor*>(processor.createEditorIfNeeded()));
    content.setBounds(editor->getBounds());
    content.addAndMakeVisible(*editor);
  }
  // A null here stands for a GUI object whose view is not open; the first test clears hasContent
  // to get that answer and sets it again for the calls from another thread.
  juce::Component* getViewContent() override { return hasContent ? &content : nullptr; }

  std::unique_ptr<PluginEditor> editor;
  juce::Component content;
  bool hasContent = true;
};

/** A GUI object that holds no view the service knows of. */
class OtherGUI : public AAX_CEffectGUI {};

// Each test gets its own processor, editor, service and snapshot folder. The tests drive the view
// through the service and then check the effect on the components directly, through root() and
// list(), so a wrong answer from the service cannot confirm itself.
class DiagnosticsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!diagnosticstest::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root): skipped";
    processor = std::make_unique<PluginProcessor>();
    gui = std::make_unique<EditorGUI>(*processor);
    AAX_IObject* object = nullptr;
    ASSERT_EQ(GetDiagnosticsServiceFactory()->CreateInstance(&object), AAX_SUCCESS);
    service.reset(static_cast<AAX_IDiagnosticsService*>(object));
    // createTempFile picks an unused name but creates nothing, so the directory has to be made
    // before the service is told of it: SetSnapshotFolder refuses a folder that is missing.
    folder = juce::File::createTempFile("diagnostics");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_EQ(service->SetSnapshotFolder(folder.getFullPathName().toRawUTF8()), AAX_SUCCESS);
  }
  // The order matters: the editor inside gui refers to the processor and must be gone before the
  // processor is destroyed.
  void TearDown() override {
    service.reset();
    gui.reset();
    processor.reset();
    folder.deleteRecursively();
  }
  RootView& root() { return gui->editor->getRootView(); }
  DiscoveredSystemsListView& list() { return root().getDiscoveryView().getList(); }
  // Whatever is not a visible discovery view counts as the single-channel page, so this tells just
  // the two pages apart.
  Page shownPage() { return root().getDiscoveryView().isVisible() ? Page::Discovery : Page::SingleChannel; }
  // Two calls: the first passes no buffer and a capacity of 0 to learn the length, the second
  // fetches the text. The length leaves out the terminator, so a text of 10 characters needs a
  // buffer of 11. The view must not change between the calls, or the second could find its buffer
  // too small.
  std::string describe() {
    int32_t length = 0;
    EXPECT_EQ(service->DescribeView(gui.get(), nullptr, 0, &length), AAX_SUCCESS);
    std::vector<char> buffer(size_t(length) + 1);
    EXPECT_EQ(service->DescribeView(gui.get(), buffer.data(), int32_t(buffer.size()), &length), AAX_SUCCESS);
    return std::string(buffer.data(), size_t(length));
  }
  // The view is described and parsed afresh on each call, so a test that changes the view has to
  // call this again to see the change.
  aaxhost::ViewDescription tree() {
    aaxhost::ViewDescription d;
    EXPECT_TRUE(d.Parse(describe()));
    return d;
  }

  std::unique_ptr<PluginProcessor> processor;
  std::unique_ptr<EditorGUI> gui;
  std::unique_ptr<AAX_IDiagnosticsService> service;
  juce::File folder;
};

// The refusals must come before any effect, so beside the result codes the test checks what a call
// would have left behind: a file, a length, a visible address box, a changed scale factor.
TEST_F(DiagnosticsServiceTest, WithoutAViewOrOffTheMessageThreadNothingIsDone) {
  const std::string file = folder.getChildFile("none.png").getFullPathName().toStdString();
  int32_t length = -1;
  char buffer[16];
  OtherGUI other;
  struct Case {
    const char* what;
    AAX_IEffectGUI* target;
    AAX_Result expected;
  };
  // The third case uses the fixture's own GUI object, which has to be without content while the
  // table runs.
  gui->hasContent = false;
  const Case cases[] = {
      {"no GUI object", nullptr, AAX_ERROR_NULL_ARGUMENT},
      {"a GUI object of another kind", &other, AAX_ERROR_NULL_OBJECT},
      {"a GUI object without content", gui.get(), AAX_ERROR_NULL_OBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(service->WriteViewSnapshot(c.target, file.c_str(), 1), c.expected);
    EXPECT_EQ(service->DescribeView(c.target, buffer, sizeof(buffer), &length), c.expected);
    EXPECT_EQ(service->ClickComponent(c.target, kRow), c.expected);
    EXPECT_EQ(service->TypeIntoTextBox(c.target, kAddressBox, "::1"), c.expected);
  }
  EXPECT_FALSE(juce::File(file).exists());
  // DescribeView leaves the length alone when it has no view to describe; the -1 set at the start
  // would otherwise be overwritten.
  EXPECT_EQ(length, -1);

  gui->hasContent = true;
  // The thread stores its results here and the checks follow the join, so the array is not read
  // while it is being written and the assertions stay on the test's own thread.
  AAX_Result elsewhere[5] = {};
  std::thread notTheMessageThread([&] {
    elsewhere[0] = service->WriteViewSnapshot(gui.get(), file.c_str(), 1);
    elsewhere[1] = service->DescribeView(gui.get(), buffer, sizeof(buffer), &length);
    elsewhere[2] = service->ClickComponent(gui.get(), kConnectManually);
    elsewhere[3] = service->TypeIntoTextBox(gui.get(), kAddressBox, "::1");
    elsewhere[4] = service->SetGlobalScaleFactor(2.0f);
  });
  notTheMessageThread.join();
  for (AAX_Result r : elsewhere) EXPECT_EQ(r, AAX_ERROR_NOT_MESSAGE_THREAD);
  // The click on the "connect manually" button would have shown the address box, so a hidden box
  // proves that the refused click did nothing.
  EXPECT_FALSE(list().getAddressBox().isVisible());
  EXPECT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);

  // Null arguments that must be given.
  EXPECT_EQ(service->WriteViewSnapshot(gui.get(), nullptr, 1), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(service->DescribeView(gui.get(), buffer, sizeof(buffer), nullptr), AAX_ERROR_NULL_ARGUMENT);
  // A null buffer is accepted together with a capacity of 0, as describe() uses it to ask for the
  // length. With a capacity of 16 it is an error.
  EXPECT_EQ(service->DescribeView(gui.get(), nullptr, 16, &length), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(service->ClickComponent(gui.get(), nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(service->TypeIntoTextBox(gui.get(), kAddressBox, nullptr), AAX_ERROR_NULL_ARGUMENT);
}

TEST_F(DiagnosticsServiceTest, SnapshotsAtScaleOneAndTwo) {
  list().coreSystemDiscovered("Stage", "Core A");
  struct Case {
    int32_t scale;
    AAX_Result expected;
    int width;  // of the PNG written; 0: none
    int height;
  };
  // The expected sizes are the content's 800 by 512 times the scale. The pixel sampled below is a
  // fraction of the size, so (266, 384) at scale 1 and (533, 768) at scale 2 fall on the same spot
  // of the view.
  const Case cases[] = {{1, AAX_SUCCESS, 800, 512}, {2, AAX_SUCCESS, 1600, 1024}, {0, AAX_ERROR_INVALID_ARGUMENT, 0, 0},
                        {3, AAX_ERROR_INVALID_ARGUMENT, 0, 0}, {-1, AAX_ERROR_INVALID_ARGUMENT, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const juce::File file = folder.getChildFile("view-" + juce::String(c.scale) + ".png");
    EXPECT_EQ(service->WriteViewSnapshot(gui.get(), file.getFullPathName().toRawUTF8(), c.scale), c.expected);
    if (c.width == 0) {
      EXPECT_FALSE(file.exists());
      continue;
    }
    const juce::Image image = juce::ImageFileFormat::loadFrom(file);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    // The list's background colour where the list lies (its middle, below the row).
    EXPECT_EQ(image.getPixelAt(c.width / 3, c.height * 3 / 4).getARGB(),
              EditorStyle::get().palette.controlBackgroundOver.getARGB());
  }
  // A longer file of the same name is replaced, not written into.
  const juce::File file = folder.getChildFile("again.png");
  // 4 << 20 is 4194304 bytes, well above the 1638400 that 800 by 512 pixels take at four bytes
  // each. Writing over the start of the old file without shortening it would leave the size at
  // 4194304 and fail the comparison below.
  ASSERT_TRUE(file.replaceWithData(std::vector<char>(4 << 20, 'x').data(), 4 << 20));
  EXPECT_EQ(service->WriteViewSnapshot(gui.get(), file.getFullPathName().toRawUTF8(), 1), AAX_SUCCESS);
  EXPECT_LT(file.getSize(), 4 << 20);
  EXPECT_TRUE(juce::ImageFileFormat::loadFrom(file).isValid());
  // A folder that does not exist.
  const juce::String nowhere = folder.getChildFile("no/such/folder.png").getFullPathName();
  // The path lies inside the snapshot folder, so it is not refused as a path; the write fails
  // because the service does not create the missing folders in between.
  EXPECT_EQ(service->WriteViewSnapshot(gui.get(), nowhere.toRawUTF8(), 1), AAX_ERROR_WRITE_FAILED);
}

TEST_F(DiagnosticsServiceTest, SnapshotsAreWrittenOnlyInsideTheNamedFolder) {
  const juce::File outside = juce::File::createTempFile("outside");
  ASSERT_TRUE(outside.createDirectory());
  const juce::File victim = outside.getChildFile("victim.png");
  ASSERT_TRUE(victim.replaceWithText("keep"));
  ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
  ASSERT_TRUE(folder.getChildFile("dir.png").createDirectory());
  // In createSymbolicLink the object is the target and the argument is the link to create. So
  // "out" in the snapshot folder leads to the outside folder, and "link.png" leads to the victim
  // file.
  ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("out"), false));
  ASSERT_TRUE(victim.createSymbolicLink(folder.getChildFile("link.png"), false));
  const std::string inside = folder.getChildFile("absolute.png").getFullPathName().toStdString();
  const std::string elsewhere = outside.getChildFile("absolute.png").getFullPathName().toStdString();
  struct Case {
    const char* what;
    std::string path;
    AAX_Result expected;
    const char* written;  // in the folder, when written
  };
  // The paths are judged by where they end up and not by their spelling: "sub/../c.png" steps up
  // but stays inside and is written, while "out/f.png" has no step up and is refused because the
  // link leads elsewhere. Relative paths start at the snapshot folder.
  const Case cases[] = {
      {"a name", "a.png", AAX_SUCCESS, "a.png"},
      {"in a folder below", "sub/b.png", AAX_SUCCESS, "sub/b.png"},
      {"absolute, inside", inside, AAX_SUCCESS, "absolute.png"},
      {"down and up again", "sub/../c.png", AAX_SUCCESS, "c.png"},
      {"a link to a file outside: the link is replaced", "link.png", AAX_SUCCESS, "link.png"},
      {"up and out", "../d.png", AAX_ERROR_PATH_REFUSED, nullptr},
      {"down and further up", "sub/../../e.png", AAX_ERROR_PATH_REFUSED, nullptr},
      {"absolute, elsewhere", elsewhere, AAX_ERROR_PATH_REFUSED, nullptr},
      {"through a link that leads out", "out/f.png", AAX_ERROR_PATH_REFUSED, nullptr},
      {"the folder itself", "", AAX_ERROR_PATH_REFUSED, nullptr},
      {"the folder itself, as a step", "sub/..", AAX_ERROR_PATH_REFUSED, nullptr},
      {"a folder in it", "dir.png", AAX_ERROR_PATH_REFUSED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(service->WriteViewSnapshot(gui.get(), c.path.c_str(), 1), c.expected);
    if (c.written != nullptr) {
      const juce::File file = folder.getChildFile(c.written);
      // Matters for "link.png": the name now has to be a regular file holding the picture. Writing
      // through the link would have kept the link and overwritten the victim.
      EXPECT_FALSE(file.isSymbolicLink());
      EXPECT_TRUE(juce::ImageFileFormat::loadFrom(file).isValid());
    }
  }
  EXPECT_EQ(victim.loadFileAsString(), "keep");
  juce::Array<juce::File> found;
  // The search is recursive and includes folders, so a stray file such as "absolute.png" or
  // "f.png" would raise the count above one.
  outside.findChildFiles(found, juce::File::findFilesAndDirectories, true);
  EXPECT_EQ(found.size(), 1) << "only the victim, untouched";
  EXPECT_TRUE(folder.getChildFile("dir.png").isDirectory());

  // The folder is named once; a service without one writes nothing.
  EXPECT_EQ(service->SetSnapshotFolder(outside.getFullPathName().toRawUTF8()), AAX_ERROR_INVALID_ARGUMENT);
  AAX_IObject* object = nullptr;
  ASSERT_EQ(GetDiagnosticsServiceFactory()->CreateInstance(&object), AAX_SUCCESS);
  std::unique_ptr<AAX_IDiagnosticsService> unnamed(static_cast<AAX_IDiagnosticsService*>(object));
  // The same absolute path was written successfully by the fixture's service, so the refusal here
  // comes from the missing folder setting and not from the path.
  EXPECT_EQ(unnamed->WriteViewSnapshot(gui.get(), inside.c_str(), 1), AAX_ERROR_PATH_REFUSED);
  EXPECT_EQ(unnamed->SetSnapshotFolder(outside.getChildFile("missing").getFullPathName().toRawUTF8()),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(unnamed->SetSnapshotFolder(victim.getFullPathName().toRawUTF8()), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(unnamed->SetSnapshotFolder(nullptr), AAX_ERROR_NULL_ARGUMENT);
  outside.deleteRecursively();
}

TEST_F(DiagnosticsServiceTest, TheDescriptionIsTheViewTestsFormAndTheHostReadsItBack) {
  // The name holds a quote, a backslash and a line break, the characters that could break a
  // line-based, quoted description if they were not escaped.
  list().coreSystemDiscovered("Stage \"A\"\\ \n2", "Core A");
  // Taken straight from the content component, after the row was added, to be the text the service
  // must reproduce exactly.
  const std::string expected = ViewTreeDescription::describeAsText(gui->content).toStdString();

  int32_t length = 0;
  EXPECT_EQ(service->DescribeView(gui.get(), nullptr, 0, &length), AAX_SUCCESS);
  EXPECT_EQ(size_t(length), expected.size());
  std::vector<char> small(size_t(length), '#');  // one short: no room for the terminator
  // Cleared so that the next check proves the failed call itself reports the length needed, which
  // lets a caller enlarge its buffer and try again.
  length = 0;
  EXPECT_EQ(service->DescribeView(gui.get(), small.data(), int32_t(small.size()), &length), AAX_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size_t(length), expected.size());
  EXPECT_EQ(small.front(), '#') << "nothing written";
  EXPECT_EQ(describe(), expected);

  const aaxhost::ViewDescription read = tree();
  ASSERT_NE(read.Root(), nullptr);
  EXPECT_EQ(read.Root()->className, "juce::Component");
  EXPECT_EQ(read.Root()->Field("bounds"), "0,0,800,512");
  const auto* row = read.Find(std::string(kRow) + "/StaticLabel#0");
  ASSERT_NE(row, nullptr);
  // The row shows the name's line break marked, on one line; the description's own escapes of the
  // quotes and backslashes are undone.
  EXPECT_EQ(row->Field("text"), "Stage \"A\"\\ ‹LF›2") << "escapes undone";
  EXPECT_EQ(read.Find(std::string(kRow) + "/StaticLabel#1")->Field("text"), "Core A");
  EXPECT_EQ(read.Find(kAddressBox)->Field("visible"), "0");
  EXPECT_EQ(read.Find("PluginEditor/RootView/SingleChannelView/SystemConfigPaneView")->Field("title"),
            "Zonegram System");
  EXPECT_EQ(read.Find("PluginEditor/NoSuchView"), nullptr);
}

TEST_F(DiagnosticsServiceTest, ClicksReachButtonsAndOtherComponentsThatAreShownAndEnabled) {
  list().coreSystemDiscovered("Stage", "Core A");
  list().coreSystemDiscovered("Balcony", "Core B");

  // The second row: connects by name and switches the page before the call returns.
  ASSERT_EQ(service->ClickComponent(gui.get(), (std::string(kRow) + "#1").c_str()), AAX_SUCCESS);
  EXPECT_EQ(shownPage(), Page::SingleChannel);
  EXPECT_EQ(root().getWindowContext().connectedSystemName.get(), "Balcony");

  // Back with the system button of the single-channel page.
  ASSERT_EQ(service->ClickComponent(gui.get(), kSystemButton), AAX_SUCCESS);
  EXPECT_EQ(shownPage(), Page::Discovery);

  struct Case {
    const char* what;
    std::string path;
    AAX_Result expected;
  };
  // Two different refusals: a path that matches nothing, such as row #2 when the rows are #0 and
  // #1, and a path that does match a component which cannot be clicked at present because it or
  // its page is hidden.
  const Case cases[] = {
      {"no component there", std::string(kRow) + "#2", AAX_ERROR_NO_SUCH_COMPONENT},
      {"no such step", "PluginEditor/RootView/NoSuchView", AAX_ERROR_NO_SUCH_COMPONENT},
      {"the close icon of the hidden address box", std::string(kAddressBox) + "/TransportButton",
       AAX_ERROR_COMPONENT_UNAVAILABLE},
      {"a button of the hidden page", kSystemButton, AAX_ERROR_COMPONENT_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(service->ClickComponent(gui.get(), c.path.c_str()), c.expected);
    EXPECT_EQ(shownPage(), Page::Discovery);
  }
  // A disabled button: channel snapshots while mix snapshots are off.
  root().getWindowContext().selectedPage.set(Page::SingleChannel);
  EXPECT_EQ(service->ClickComponent(gui.get(), kChannelSnapshots), AAX_ERROR_COMPONENT_UNAVAILABLE);
  // The parameter is still off, so the refused click did not reach the button's action.
  EXPECT_FALSE(processor->getPluginParameters().getTree()[PluginParametersBase::getIds().channelSnapshotsEnabled]);
  // The logo clicked next is on the discovery page, and components of a hidden page are answered
  // as unavailable.
  root().getWindowContext().selectedPage.set(Page::Discovery);

  // A component that is no button gets a press and a release at its centre.
  auto* logo = dynamic_cast<ImagePaneView*>(
      ViewTreeDescription::findComponent(gui->content, "PluginEditor/RootView/DiscoveryView/ImagePaneView"));
  ASSERT_NE(logo, nullptr);
  int logoClicks = 0;
  logo->onClick = [&] { logoClicks++; };
  EXPECT_EQ(service->ClickComponent(gui.get(), "PluginEditor/RootView/DiscoveryView/ImagePaneView"), AAX_SUCCESS);
  EXPECT_EQ(logoClicks, 1);
}

TEST_F(DiagnosticsServiceTest, TypingIntoTheAddressBoxAndPressingReturn) {
  // Hidden until "Connect manually" is clicked.
  EXPECT_EQ(service->TypeIntoTextBox(gui.get(), kAddressBox, "::1"), AAX_ERROR_COMPONENT_UNAVAILABLE);
  ASSERT_EQ(service->ClickComponent(gui.get(), kConnectManually), AAX_SUCCESS);
  EXPECT_TRUE(list().getAddressBox().isVisible());
  // The click is over when the call returns: a picture taken next shows the button at rest in the
  // edge of its strip that the box leaves, not the framework's flash of a posted click.
  const juce::File picture = folder.getChildFile("box.png");
  ASSERT_EQ(service->WriteViewSnapshot(gui.get(), picture.getFullPathName().toRawUTF8(), 1), AAX_SUCCESS);
  juce::Button& button = list().getConnectManuallyButton();
  // The button's area is converted to the content's coordinates. These equal pixel positions in
  // the picture because it was written at scale 1; at scale 2 they would have to be doubled.
  const juce::Rectangle<int> strip = gui->content.getLocalArea(&button, button.getLocalBounds());
  EXPECT_EQ(juce::ImageFileFormat::loadFrom(picture).getPixelAt(strip.getCentreX(), strip.getY() + 5),
            EditorStyle::get().palette.controlBackground);

  const std::string boxEditor = std::string(kAddressBox) + "/juce::TextEditor";
  struct Case {
    const char* what;
    const char* path;
    const char* text;
    AAX_Result expected;
    const char* textAfter;
    Page page;
  };
  // AAX_SUCCESS means that the text was typed and Return pressed, not that the address was
  // accepted. "not-an-address" therefore succeeds while the box ends empty and the discovery page
  // stays; the two valid addresses switch the page.
  const Case cases[] = {
      {"not a text entry", kConnectManually, "::1", AAX_ERROR_NO_SUCH_COMPONENT, "", Page::Discovery},
      {"no address: refused, the box emptied", kAddressBox, "not-an-address", AAX_SUCCESS, "", Page::Discovery},
      {"over what the box held", kAddressBox, "fe80::1@99", AAX_SUCCESS, "fe80::1@99", Page::SingleChannel},
      {"the box's own editor by its path", boxEditor.c_str(), "::1",
       AAX_SUCCESS, "::1", Page::SingleChannel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that connects leaves the single-channel page showing, where the address box could not
    // be typed into, so each case starts again from the discovery page.
    root().getWindowContext().selectedPage.set(Page::Discovery);
    // The old text makes appending visible: typing "fe80::1@99" has to give just that and not
    // "10.0.0fe80::1@99". The false keeps the editor from notifying its listeners of this
    // preparation.
    list().getAddressBox().getEditor().setText("10.0.0", false);
    EXPECT_EQ(service->TypeIntoTextBox(gui.get(), c.path, c.text), c.expected);
    if (c.expected != AAX_SUCCESS) continue;
    EXPECT_EQ(list().getAddressBox().getEditor().getText(), c.textAfter);
    EXPECT_EQ(shownPage(), c.page);
    EXPECT_EQ(tree().Find(boxEditor)->Field("text"), c.textAfter);
  }
  // Left by the last case, which reached the box through its inner editor; the connection took the
  // typed text as the system's name.
  EXPECT_EQ(root().getWindowContext().connectedSystemName.get(), "::1");
}

TEST_F(DiagnosticsServiceTest, TheGlobalScaleFactor) {
  struct Case {
    float factor;
    AAX_Result expected;
    float after;
  };
  // The cases depend on their order. The first sets 2, and the three refused values must leave
  // that 2 in place. NaN needs its own case because it compares false with both ends of a range,
  // so a test for too small or too large lets it pass. The last case returns the factor to 1,
  // which is shared by the whole process and which the first test of this fixture expects.
  const Case cases[] = {{2.0f, AAX_SUCCESS, 2.0f},  {0.0f, AAX_ERROR_INVALID_ARGUMENT, 2.0f},
                        {5.0f, AAX_ERROR_INVALID_ARGUMENT, 2.0f}, {std::nanf(""), AAX_ERROR_INVALID_ARGUMENT, 2.0f},
                        {1.0f, AAX_SUCCESS, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(service->SetGlobalScaleFactor(c.factor), c.expected) << c.factor;
    EXPECT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), c.after) << c.factor;
  }
}

}  // namespace
