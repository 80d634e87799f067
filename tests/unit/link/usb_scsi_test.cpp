/*
 * Checks the USB SCSI link in three parts: the byte layout of its three vendor command blocks, how
 * opening walks the enumerated drives until one answers as a terminal, and how an exchange sends a
 * frame and reads the reply back. The fake enumerator records opens, closes and the last frame for
 * each drive. Its respond hook lets each case choose what the drive returns.
 */
#include "bytes_util.h"
#include "link/fake_scsi_device.h"
#include "link/usb_scsi_transport.h"

#include <gtest/gtest.h>

using namespace mirelo::link;
using namespace mirelo::link::testing;

TEST(UsbCdb, VendorCommandLayout) {
    auto hexOf = [](const Cdb& c) {
        // Only the first ten bytes are turned into hex, so each expectation covers exactly one
        // ten-byte block.
        return QByteArray(reinterpret_cast<const char*>(c.data()), 10).toHex(' ');
    };
    EXPECT_EQ(hexOf(usbcdb::identify()), "87 00 00 00 00 02 00 02 00 00");
    EXPECT_EQ(hexOf(usbcdb::send(10)), "86 00 00 00 00 0a 00 02 00 00");
    // The length goes big-endian into bytes 2 to 5, so 0x01020304 gives 01 02 03 04, and the 10
    // above gives 00 00 00 0a.
    EXPECT_EQ(hexOf(usbcdb::send(0x01020304)), "86 00 01 02 03 04 00 02 00 00");
    // Bytes 4 and 5 hold 02 58, which is 600: the size of the receive buffer that the failing
    // cases below get back whole.
    EXPECT_EQ(hexOf(usbcdb::receive()), "85 00 00 00 02 58 00 02 00 00");
}

TEST(UsbTransport, FindsTheTerminalOnTheSecondDriveAndExchanges) {
    auto drives = std::make_unique<FakeScsiEnumerator>();
    auto plain = drives->addDrive(QStringLiteral("/dev/sr0"), false);
    auto terminal = drives->addDrive(QStringLiteral("/dev/sr1"), true);
    auto after = drives->addDrive(QStringLiteral("/dev/sr2"), true);
    UsbScsiTransport usb(std::move(drives));
    LinkSettings settings;

    ASSERT_TRUE(usb.open(TMachineInfo{}, settings));
    // A drive that does not answer as a terminal is opened once and closed again before the search
    // moves to the next one.
    EXPECT_EQ(plain->opens, 1);
    EXPECT_EQ(plain->closes, 1);
    EXPECT_TRUE(terminal->isOpen);
    EXPECT_EQ(after->opens, 0) << "the search stops at the first terminal";

    auto got = usb.exchange(modelQuery(), settings);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(terminal->lastFrame, modelQuery());
    EXPECT_EQ(got.reply, modelReply());

    const QByteArray data = hex("10 20 30");
    terminal->respond = [&](const QByteArray&) { return buildReply(terminal->id, 0xC0, 0, data); };
    got = usb.exchange(modelQuery(), settings);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(replyData(got.reply), data);
    // A good reply is cut from the receive buffer down to its own length, here 14 bytes for three
    // data bytes.
    EXPECT_EQ(got.reply.size(), 14);

    // Reply code 0xDF, a bad checksum and an oversize length all fail on this link.
    const struct {
        QByteArray answer;
        LinkError error;
    } bad[] = {
        {buildReply(terminal->id, kNoticeReplyCode, 0, QByteArray()), LinkError::Notice},
        {modelReply().left(10) + QByteArray(1, '\0'), LinkError::BadChecksum},
        {hex("A5 00 00 4E 20 C8 00 02 4E"), LinkError::TooLong},
    };
    for (const auto& b : bad) {
        terminal->respond = [&](const QByteArray&) { return b.answer; };
        got = usb.exchange(modelQuery(), settings);
        EXPECT_EQ(got.error, b.error) << b.answer.toHex(' ').constData();
        EXPECT_EQ(got.reply.size(), 600) << "the buffer as the drive left it";
    }
    // A failed receive request fails the exchange.
    terminal->respond = [](const QByteArray&) { return QByteArray(); };
    // An empty answer leaves the receive step with no reply, and the link reports that as a
    // timeout.
    EXPECT_EQ(usb.exchange(modelQuery(), settings).error, LinkError::Timeout);

    EXPECT_EQ(terminal->malformedCdbs, 0);
    usb.close();
    EXPECT_EQ(terminal->closes, 1);
    // After close, exchange refuses at once without touching a drive.
    EXPECT_EQ(usb.exchange(modelQuery(), settings).error, LinkError::Closed);
}

TEST(UsbTransport, NoAnsweringDriveFailsTheOpen) {
    auto drives = std::make_unique<FakeScsiEnumerator>();
    auto a = drives->addDrive(QStringLiteral("/dev/sr0"), false);
    auto b = drives->addDrive(QStringLiteral("/dev/sr1"), false);
    UsbScsiTransport usb(std::move(drives));
    EXPECT_FALSE(usb.open(TMachineInfo{}, LinkSettings{}));
    EXPECT_FALSE(a->isOpen);
    EXPECT_FALSE(b->isOpen);
    EXPECT_EQ(b->closes, 1);

    UsbScsiTransport none(std::make_unique<FakeScsiEnumerator>());
    EXPECT_FALSE(none.open(TMachineInfo{}, LinkSettings{}));
}
