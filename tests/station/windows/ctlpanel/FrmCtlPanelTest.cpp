// The control panel's logic: its two forms, the request each item sends, the click that a mouse
// movement cancels, the wait after a request, and the records that tell the server.
#include "station/RemoteFakes.h"
#include "station/core/MasterState.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/windows/ctlpanel/FrmCtlPanel.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

// Keeps only the keys of the last item list shown and the last busy state.
class FakePanelView : public PanelView {
public:
    void showItems(const std::vector<PanelItem>& shown) override
    {
        keys.clear();
        for (const PanelItem& item : shown)
            keys.emplace_back(item.key);
    }
    void setBusy(bool on) override { busy = on; }
    std::vector<std::string> keys;
    bool busy = false;
};

class PanelTest : public RemoteTest {
protected:
    // panelRequestSent forwards to the panel only while one exists; each local dialog records its
    // name, and the address book also records gCatEndConnecting at the moment it opens.
    PanelTest()
    {
        remotePorts().panelRequestSent = [this] {
            if (panel) panel->requestSent();
        };
        dialogs.disks = [this] { opened.push_back("disks"); };
        dialogs.communication = [this] { opened.push_back("communication"); };
        dialogs.addressBook
            = [this] { opened.push_back("addressBook " + std::to_string(gAddressBook.gCatEndConnecting)); };
        dialogs.system = [this] { opened.push_back("system"); };
        // Camera 2 is marked requested (-1), so tests can check that closing the panel does not
        // stop it.
        gLink.gCameraOnNet[2] = NetCameraState { -1, 1 };
    }
    ~PanelTest() override
    {
        panel.reset();
        gAddressBook.gCatEndConnecting = 0;
    }

    FrmCtlPanel& open(bool linked)
    {
        // Offline means gOffline = -1 with the network link down; linked means gOffline = 0.
        gOffline = linked ? 0 : -1;
        if (!linked) {
            links.networkUp = false;
            gLink.gNetLinkUp = 0;
        }
        panel = std::make_unique<FrmCtlPanel>(view, dialogs, nullptr, timers);
        panel->Form_Load();
        return *panel;
    }
    // ItemClick stores the position and Click acts on it; both are needed for one click.
    void click(int position)
    {
        panel->ListViewCtlPanel_ItemClick(position);
        panel->ListViewCtlPanel_Click();
    }
    // The configuration requests sent, by item.
    std::vector<int> requests() const
    {
        std::vector<int> out;
        // Configuration requests are command 48; their value says which item was asked for.
        for (const SentMessage& m : links.sent)
            if (m.message.command == 48) out.push_back(m.message.value);
        return out;
    }
    std::vector<std::string> panelRecords() const
    {
        std::vector<std::string> out;
        // Only kind 4 records are kept, written as "kind/type".
        for (const CommandRecord& r : links.records())
            if (r.kind == 4) out.push_back(std::to_string(r.kind) + "/" + std::to_string(r.type));
        return out;
    }
    // This is the last timer created, which the tests take to be the panel's wait timer.
    FakeTimer& tmWait() { return *timers.created.back(); }

    FakePanelView view;
    LocalSettingsDialogs dialogs;
    std::vector<std::string> opened;
    std::unique_ptr<FrmCtlPanel> panel;
};

TEST_F(PanelTest, OfflineOffersTheStationsDialogs)
{
    open(false);
    EXPECT_EQ(view.keys, (std::vector<std::string> { "Discos", "Comunicacao", "Catalogo", "System" }));
    EXPECT_EQ(gMaster.gCtlPanelDialog, 1);
    EXPECT_EQ(gServer.gServerState.panelState, 0);
    for (int position = 1; position <= 4; ++position)
        click(position);
    // The address book opens with gCatEndConnecting set to -1.
    EXPECT_EQ(opened, (std::vector<std::string> { "disks", "communication", "addressBook -1", "system" }));
    panel->Form_Unload();
    EXPECT_EQ(gMaster.gCtlPanelDialog, 0);
    EXPECT_EQ(gServer.gServerState.panelState, 1);
    EXPECT_TRUE(links.sent.empty()); // no link: the records go nowhere
    EXPECT_EQ(gLink.gCameraOnNet[2].requested, -1); // nothing stopped
}

TEST_F(PanelTest, LinkedItemsSendTheirRequests)
{
    open(true);
    EXPECT_EQ(view.keys,
        (std::vector<std::string> { "Senhas", "Discos", "Comunicacao", "Cameras", "Modulos", "Saidas", "Entradas",
            "Schedule", "System", "PTZ", "DataHora" }));
    // Loading while linked sends one kind 4 record of type 0 and commands 7/2 and 64/0.
    EXPECT_EQ(panelRecords(), (std::vector<std::string> { "4/0" }));
    EXPECT_EQ(links.commands(), (std::vector<std::string> { "7/2", "64/0" }));
    // One value per position; 0 marks the three items (Modulos, Saidas, Entradas) that send no
    // request and leave the panel idle. For example, position 1, Senhas, sends 512.
    const std::vector<int> expected { 512, 768, 1536, 256, 0, 0, 0, 1024, 1792, 2304, 2048 };
    for (int position = 1; position <= 11; ++position) {
        links.sent.clear();
        click(position);
        const int item = expected[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(requests(), item ? std::vector<int> { item } : std::vector<int> {}) << position;
        EXPECT_EQ(view.busy, item != 0) << position;
        // Firing the timer ends the wait; otherwise the next click would be ignored.
        tmWait().fire();
    }
    EXPECT_TRUE(opened.empty());

    links.sent.clear();
    panel->Form_Unload();
    // Closing sends commands 4/2 and 64/0 and a kind 4 record of type 1.
    EXPECT_EQ(links.commands(), (std::vector<std::string> { "4/2", "64/0" }));
    EXPECT_EQ(panelRecords(), (std::vector<std::string> { "4/1" }));
}

TEST_F(PanelTest, AMovementBetweenItemClickAndClickCancelsIt)
{
    open(true);
    links.sent.clear();
    panel->ListViewCtlPanel_ItemClick(1);
    // A movement between the two calls drops the stored item, so neither Click sends anything.
    panel->ListViewCtlPanel_MouseMove();
    panel->ListViewCtlPanel_Click();
    panel->ListViewCtlPanel_Click(); // no item stored
    EXPECT_TRUE(requests().empty());
}

TEST_F(PanelTest, ClicksWaitForTheHourglass)
{
    open(true);
    links.sent.clear();
    click(1);
    EXPECT_TRUE(view.busy);
    // While a request waits, gPanelRequestBusy is -1 and the wait timer runs for 20000 ms.
    EXPECT_EQ(gRemote.gPanelRequestBusy, -1);
    EXPECT_TRUE(tmWait().active());
    EXPECT_EQ(tmWait().interval(), 20000u);
    // Both clicks fall inside the wait and are ignored, the date and time included.
    click(2);
    click(11); // the date and time too
    EXPECT_EQ(requests(), (std::vector<int> { 512 }));

    // Firing the timer clears the busy state and stops the timer, so the next click goes through.
    tmWait().fire();
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(tmWait().active());
    EXPECT_EQ(gRemote.gPanelRequestBusy, 0);
    click(11);
    EXPECT_EQ(requests(), (std::vector<int> { 512, 2048 }));

    // Closing while a request waits takes the hourglass away.
    panel->Form_Unload();
    // Closing during a wait clears the busy state and gPanelRequestBusy.
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(gRemote.gPanelRequestBusy, 0);
}

TEST_F(PanelTest, AfterTheLinkEndedClosingSendsNothing)
{
    open(true);
    links.sent.clear();
    // Once the link has ended, closing sends nothing but still resets panelState and
    // gCtlPanelDialog.
    qzNoteLinkEnded();
    panel->Form_Unload();
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(gServer.gServerState.panelState, 1);
    EXPECT_EQ(gMaster.gCtlPanelDialog, 0);
}

} // namespace
} // namespace qz::test
