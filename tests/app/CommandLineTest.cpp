#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/CommandLine.h"

using app::parseCommandLine;

namespace {

app::ParsedCommandLine parse(QStringList args, std::optional<QString> password = std::nullopt,
                             bool builtIn = true) {
    args.prepend(QStringLiteral("vellicor"));
    return parseCommandLine(args, password, builtIn);
}

// Refused at once: no command line to run, a one-line reason and a failing status.
void expectRefused(const app::ParsedCommandLine& p, const char* mentions) {
    EXPECT_FALSE(p.run.has_value());
    EXPECT_NE(p.exitCode, 0);
    EXPECT_FALSE(p.message.contains(u'\n')) << p.message.toStdString();
    EXPECT_TRUE(p.message.contains(QLatin1String(mentions))) << p.message.toStdString();
}

}  // namespace

TEST(CommandLine, WithoutMqttOnlyThePortIsTaken) {
    const auto none = parse({});
    ASSERT_TRUE(none.run);
    EXPECT_FALSE(none.run->portName);
    EXPECT_FALSE(none.run->broker);

    const auto port = parse({"/dev/rfcomm0"});
    ASSERT_TRUE(port.run);
    EXPECT_EQ(port.run->portName, "/dev/rfcomm0");
    EXPECT_FALSE(port.run->broker);
    // A password in the environment means nothing without --mqtt.
    EXPECT_TRUE(parse({"COM3"}, "secret").run);

    expectRefused(parse({"/dev/ttyS0", "/dev/ttyS1"}), "one serial port");
    expectRefused(parse({"--frobnicate"}), "frobnicate");
    expectRefused(parse({"--mqtt-id", "tank"}), "--mqtt-id goes with --mqtt");
    expectRefused(parse({"--mqtt"}), "--mqtt");
}

TEST(CommandLine, BrokerUrlsThatWork) {
    struct Case {
        const char* url;
        bool tls;
        const char* host;
        int port;
        const char* user;
    };
    const Case cases[] = {
        {"mqtt://broker.lan", false, "broker.lan", 1883, ""},
        {"mqtts://broker.lan", true, "broker.lan", 8883, ""},
        {"mqtt://homeassistant:1884", false, "homeassistant", 1884, ""},
        {"mqtts://aquarist@10.0.0.5:443", true, "10.0.0.5", 443, "aquarist"},
        {"MQTT://Broker.LAN/", false, "broker.lan", 1883, ""},
        {"mqtt://[::1]:1883", false, "::1", 1883, ""},
    };
    for (const Case& c : cases) {
        const auto p = parse({"/dev/rfcomm0", "--mqtt", c.url});
        ASSERT_TRUE(p.run && p.run->broker) << c.url << ": " << p.message.toStdString();
        const mqtt::BrokerSettings& b = *p.run->broker;
        EXPECT_EQ(b.tls, c.tls) << c.url;
        EXPECT_EQ(b.host, c.host) << c.url;
        EXPECT_EQ(b.port, c.port) << c.url;
        EXPECT_EQ(b.user, c.user) << c.url;
        EXPECT_EQ(b.id, "rfcomm0") << c.url;
        EXPECT_TRUE(b.password.isEmpty());
        EXPECT_TRUE(b.caFile.isEmpty());
    }
}

TEST(CommandLine, MalformedBrokerUrlsAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"broker.lan", "mqtt://"},
        {"http://broker.lan", "mqtt://"},
        {"mqtt://", "no host"},
        {"mqtt://:1883", "no host"},
        {"mqtt://broker.lan:99999", "broker URL"},
        {"mqtt://broker.lan:port", "broker URL"},
        {"mqtt://broker.lan:0", "port 0"},
        {"mqtt://user:secret@broker.lan", "VELLICOR_MQTT_PASSWORD"},
        {"mqtt://@broker.lan", "empty user"},
        {"mqtt://broker.lan/vellicor", "no path"},
        {"mqtt://broker.lan?x=1", "no query"},
        {"mqtt://bro ker.lan", "broker URL"},
    };
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(url);
        expectRefused(parse({"--mqtt", url}), reason);
    }
}

TEST(CommandLine, IdComesFromThePortUnlessGiven) {
    const std::pair<const char*, const char*> ports[] = {
        {"/dev/rfcomm0", "rfcomm0"},
        {"COM3", "com3"},
        {"\\\\.\\COM12", "com12"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "usb_ftdi_ft232r_if00_port0"},
        {"/dev/tty.Vellicor-SPP", "tty_vellicor_spp"},
    };
    for (const auto& [port, id] : ports) EXPECT_EQ(mqtt::idFromPortName(port), id) << port;

    const auto noPort = parse({"--mqtt", "mqtt://h"});
    ASSERT_TRUE(noPort.run);
    EXPECT_EQ(noPort.run->broker->id, "vellicor");
    const auto given = parse({"COM3", "--mqtt", "mqtt://h", "--mqtt-id", "Reef_Tank-2"});
    ASSERT_TRUE(given.run);
    EXPECT_EQ(given.run->broker->id, "Reef_Tank-2");

    // Topic wildcards and separators would change what the topics mean.
    for (const char* bad : {"tank/1", "tank+", "#", "", "aquarium tank"}) {
        SCOPED_TRACE(bad);
        expectRefused(parse({"--mqtt", "mqtt://h", "--mqtt-id", bad}), "--mqtt-id");
    }
}

TEST(CommandLine, PasswordOnlyFromTheEnvironmentAndOnlyWithAUser) {
    const auto withUser = parse({"--mqtt", "mqtt://aquarist@h"}, "s3cret:with@signs");
    ASSERT_TRUE(withUser.run);
    EXPECT_EQ(withUser.run->broker->user, "aquarist");
    EXPECT_EQ(withUser.run->broker->password, "s3cret:with@signs");

    expectRefused(parse({"--mqtt", "mqtt://h"}, "s3cret"), "names no user");
    // Set but empty is as good as unset.
    EXPECT_TRUE(parse({"--mqtt", "mqtt://h"}, "").run);
}

TEST(CommandLine, CaFileGoesWithTlsAndMustBeReadable) {
    QTemporaryDir dir;
    const QString ca = dir.filePath("ca.pem");
    QFile file(ca);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();

    const auto ok = parse({"--mqtt", "mqtts://h", "--mqtt-ca", ca});
    ASSERT_TRUE(ok.run) << ok.message.toStdString();
    EXPECT_EQ(ok.run->broker->caFile, ca);

    expectRefused(parse({"--mqtt", "mqtt://h", "--mqtt-ca", ca}), "mqtts://");
    expectRefused(parse({"--mqtt", "mqtts://h", "--mqtt-ca", dir.filePath("missing.pem")}),
                  "cannot read");
    expectRefused(parse({"--mqtt-ca", ca}), "goes with --mqtt");
}

TEST(CommandLine, HelpListsTheOptionsAndSaysWhenMqttIsNotBuiltIn) {
    const auto help = parse({"--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--mqtt <URL>", "--mqtt-id <ID>", "--mqtt-ca <FILE>", "PORT", "VELLICOR_MQTT_PASSWORD"})
        EXPECT_TRUE(help.message.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(help.message.contains("not built"));

    EXPECT_TRUE(parse({"--help"}, std::nullopt, false).message.contains("not built"));
    expectRefused(parse({"COM3", "--mqtt", "mqtt://h"}, std::nullopt, false),
                  "not built into this program");
    // Without --mqtt a program without MQTT runs as before.
    EXPECT_TRUE(parse({"COM3"}, std::nullopt, false).run);
}

TEST(CommandLine, UnattendedAndHistoryOptionsAndWhatTheyGoWith) {
    const auto service = parse({"/dev/rfcomm0", "--headless", "--log", "/var/lib/v/r.txt",
                                "--interval", "5", "--mqtt", "mqtt://h"});
    ASSERT_TRUE(service.run) << service.message.toStdString();
    EXPECT_EQ(service.run->mode, app::Mode::Headless);
    EXPECT_EQ(service.run->logPath, "/var/lib/v/r.txt");
    EXPECT_EQ(service.run->interval, 5);
    EXPECT_EQ(service.run->broker->id, "rfcomm0");
    EXPECT_EQ(parse({"COM3", "--log", "t.txt"}).run->mode, app::Mode::Window);

    const auto history = parse({"--history", "tank.txt"});
    ASSERT_TRUE(history.run);
    EXPECT_EQ(history.run->mode, app::Mode::History);
    EXPECT_EQ(history.run->historyPath, "tank.txt");
    EXPECT_FALSE(history.run->portName);
    EXPECT_FALSE(parse({"--history"}).run->historyPath);
    const auto png = parse({"--history", "t.txt", "--export-png", "w.png", "--from", "2026-12-01",
                            "--to", "2026-12-07"});
    ASSERT_TRUE(png.run) << png.message.toStdString();
    EXPECT_EQ(png.run->mode, app::Mode::ExportPng);
    EXPECT_EQ(png.run->from, QDate(2026, 12, 1));
    EXPECT_EQ(png.run->to, QDate(2026, 12, 7));
    EXPECT_FALSE(app::needsDisplay(png.run->mode));
    EXPECT_TRUE(app::needsDisplay(history.run->mode));
    EXPECT_FALSE(app::needsDisplay(service.run->mode));

    expectRefused(parse({"--headless"}), "serial port");
    for (const char* n : {"0", "-2", "1.5", "x", "40000"})
        expectRefused(parse({"COM3", "--interval", n}), "--interval");
    expectRefused(parse({"COM3", "--log", ""}), "--log");
    expectRefused(parse({"--history", "t.txt", "--log", "u.txt"}), "--log");
    expectRefused(parse({"--history", "--export-png", "w.png"}), "--history FILE");
    expectRefused(parse({"--history", "t", "--export-png", "w.png", "--from", "9.12.26"}),
                  "--from");
    expectRefused(parse({"--history", "t", "--export-png", "w", "--from", "2026-12-08", "--to",
                         "2026-12-01"}),
                  "--to");
    expectRefused(parse({"--history", "t", "--from", "2026-12-08"}), "--export-png");
    expectRefused(parse({"COM3", "--export-png", "w.png"}), "--history");
}

TEST(CommandLine, AlarmsTakeTheirThresholdsDurationsCommandAndKhFromTheOneLine) {
    const auto defaults = parse({"COM3"});
    ASSERT_TRUE(defaults.run);
    const alarms::AlarmSettings& d = defaults.run->alarms.settings;
    EXPECT_FALSE(d.lowLevel);
    EXPECT_EQ(d.lowForMs, 5 * 60'000);
    EXPECT_EQ(d.highForMs, 30 * 60'000);
    EXPECT_EQ(d.valveForMs, 60 * 60'000);
    EXPECT_EQ(d.silentForMs, 5 * 60'000);
    EXPECT_EQ(d.probeForMs, 60'000);
    EXPECT_EQ(d.clearAfterMs, 2 * 60'000);
    for (alarms::Alarm a : alarms::AllAlarms) EXPECT_TRUE(d.isEnabled(a));
    EXPECT_FALSE(defaults.run->alarms.command);
    EXPECT_FALSE(defaults.run->alarms.kh);

    const auto set =
        parse({"COM3", "--headless", "--alarm-low", "6.5", "--alarm-high=7.9", "--alarm-low-for",
               "90s", "--alarm-silent-for", "2h", "--alarm-off", "valve", "--alarm-off", "probe",
               "--alarm-command", "/usr/local/bin/tell me", "--kh", "5.5"});
    ASSERT_TRUE(set.run) << set.message.toStdString();
    const app::AlarmLine& a = set.run->alarms;
    EXPECT_EQ(a.settings.lowLevel, 650);
    EXPECT_EQ(a.settings.highLevel, 790);
    EXPECT_EQ(a.settings.lowForMs, 90'000);
    EXPECT_EQ(a.settings.silentForMs, 2 * 3'600'000);
    EXPECT_FALSE(a.settings.isEnabled(alarms::Alarm::Valve));
    EXPECT_FALSE(a.settings.isEnabled(alarms::Alarm::Probe));
    EXPECT_TRUE(a.settings.isEnabled(alarms::Alarm::Low));
    EXPECT_EQ(a.command, "/usr/local/bin/tell me");
    EXPECT_EQ(a.kh, 5.5);

    // The history marks with the same thresholds, and runs no command.
    const auto history = parse({"--history", "log.txt", "--alarm-low-for", "10m", "--kh", "4"});
    ASSERT_TRUE(history.run);
    EXPECT_EQ(history.run->alarms.settings.lowForMs, 600'000);
    expectRefused(parse({"--history", "log.txt", "--alarm-command", "x"}), "--alarm-command");

    expectRefused(parse({"COM3", "--alarm-valve-for", "60"}), "--alarm-valve-for");
    expectRefused(parse({"COM3", "--alarm-clear-after", "0s"}), "--alarm-clear-after");
    expectRefused(parse({"COM3", "--alarm-off", "all"}), "--alarm-off");
    expectRefused(parse({"COM3", "--alarm-high", "15"}), "--alarm-high");
    expectRefused(parse({"COM3", "--kh", "-3"}), "--kh");
    expectRefused(parse({"COM3", "--alarm-command", ""}), "--alarm-command");
    expectRefused(parse({"COM3", "--alarm-command", "--kh", "4"}),
                  "--alarm-command needs a PROGRAM");
}

// A value that is itself an option was forgotten ("--log --headless PORT" would otherwise log into
// a file named "--headless"); every option that takes a value says so in the same words, and a file
// named like an option is given after '='.
TEST(CommandLine, AForgottenValueIsRefusedAndAFileNamedLikeAnOptionGoesAfterEquals) {
    expectRefused(parse({"--log", "--headless", "COM3"}), "--log needs a FILE");
    expectRefused(parse({"COM3", "--log="}), "--log needs a FILE");
    expectRefused(parse({"COM3", "--interval", "--log", "t.txt"}), "--interval needs an N");
    expectRefused(parse({"COM3", "--mqtt", "--mqtt-id", "tank"}), "--mqtt needs a URL");
    expectRefused(parse({"COM3", "--mqtt", "mqtt://h", "--mqtt-id", "--headless"}),
                  "--mqtt-id needs an ID");
    expectRefused(parse({"--history", "t", "--export-png", "--from", "2026-12-01"}),
                  "--export-png needs a PNG");
    expectRefused(parse({"--history", "t", "--export-png", "w", "--to", "--from"}),
                  "--to needs a DATE");

    QTemporaryDir dir;
    const QString ca = dir.filePath("--ca.pem");
    QFile caFile(ca);
    ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
    caFile.close();
    const auto log = parse({"COM3", "--log=./--x", "--mqtt=mqtts://h", "--mqtt-ca=" + ca});
    ASSERT_TRUE(log.run) << log.message.toStdString();
    EXPECT_EQ(log.run->logPath, "./--x");
    EXPECT_EQ(log.run->broker->caFile, ca);
    const auto png = parse({"--history", "t", "--export-png=./--w.png"});
    ASSERT_TRUE(png.run) << png.message.toStdString();
    EXPECT_EQ(png.run->pngPath, "./--w.png");

    const auto bogus = parse({"COM3", "--bogus"});
    expectRefused(bogus, "bogus");
    EXPECT_EQ(bogus.exitCode, app::BadCommandLineStatus);
    expectRefused(parse({"-bogus"}), "'bogus'");
}

// Qt's own options are read by the application later; the parser lets them through, values and all,
// and takes nothing else for one.
TEST(CommandLine, QtsOwnOptionsAreLetThrough) {
    const auto line = parse({"-style", "fusion", "-reverse", "COM3", "-style=fusion",
                             "-qwindowtitle", "Tank 2", "--interval", "3"});
    ASSERT_TRUE(line.run) << line.message.toStdString();
    EXPECT_EQ(line.run->portName, "COM3");
    EXPECT_EQ(line.run->interval, 3);
    // After "--" a port may even be named like one.
    EXPECT_EQ(parse({"--", "-style"}).run->portName, "-style");
    expectRefused(parse({"COM3", "-stile", "fusion"}), "stile");
}
