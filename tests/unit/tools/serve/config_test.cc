#include "serve/config.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/shard.h"
#include "serve/shown_url.h"

namespace {

using testing::HasSubstr;
using zel_monitor::parseConfig;
using zel_monitor::ServeSettings;
using zel_monitor::Severity;
using zel_monitor::StreamSettings;

std::string mistakesIn(const std::string& text) {
    try {
        parseConfig(text, "f.yaml");
    } catch (const zel_monitor::ConfigError& error) {
        return error.what();
    }
    return "none";
}

TEST(Config, StreamsTakeTheDefaultsWhereverTheyStandAndOverrideThem) {
    const ServeSettings settings = parseConfig(R"(
streams:
  - name: news
    input: udp://127.0.0.1:5000
    labels: {owner: b}
    rules: {black: {min: 500ms}, block: off, low-voice: on}
  - {name: sport, input: "demo:", audio: false, threads: 0, reconnect: {first: 2s}}
defaults:
  labels: {site: north, owner: a}
  threads: 2
  open_timeout: 1m
  reconnect: {most: 5s}
  rules: {black: {severity: warning, min: 3s, cooldown: 30s}, no-signal: {min: 1s}}
listen: "[::1]:9633"
webhooks: [{url: "http://127.0.0.1:9093", form: alertmanager, headers: {Authorization: Bearer x}, queue: 7}]
)",
                                               "f.yaml");
    EXPECT_EQ(settings.listen, "[::1]:9633");
    ASSERT_EQ(settings.webhooks.size(), 1U);
    EXPECT_EQ(settings.webhooks[0].form, zel_monitor::WebhookForm::kAlertmanager);
    EXPECT_EQ(settings.webhooks[0].queue, 7U);
    ASSERT_EQ(settings.streams.size(), 2U);
    const StreamSettings& news = settings.streams[0];
    EXPECT_EQ(news.labels, (std::map<std::string, std::string>{{"site", "north"}, {"owner", "b"}}));
    EXPECT_EQ(news.threads, 2);
    EXPECT_EQ(news.open_timeout_s, 60.0);
    const auto rule = [&](std::string_view name) { return news.rules.at(*zel_monitor::alarmByName(name)); };
    EXPECT_EQ(rule("black").min_s, 0.5);
    EXPECT_EQ(rule("black").cooldown_s, 30.0);
    EXPECT_EQ(rule("black").severity, Severity::kWarning);
    EXPECT_FALSE(rule("block").enabled);
    EXPECT_TRUE(rule("low-voice").enabled);
    EXPECT_FALSE(rule("high-voice").enabled);
    EXPECT_EQ(rule("no-signal").min_s, 1.0);
    const StreamSettings& sport = settings.streams[1];
    EXPECT_EQ(sport.audio, false);
    EXPECT_EQ(sport.video, std::nullopt);
    EXPECT_EQ(sport.threads, 0);
    EXPECT_EQ(sport.reconnect, (zel_monitor::ReconnectSettings{.first_s = 2.0, .most_s = 5.0}));
}

TEST(Config, TellsEveryMistakeWithItsLineAndKey) {
    const std::string mistakes = mistakesIn(R"(listen: localhost:9633
lsten: 127.0.0.1:1
defaults:
  rules: {blck: off, black: {min: 2x, severity: bad}, mute: maybe}
  labels: {stream: a, 9x: b}
  threads: 65
streams:
  - name: a/b
    input: "-"
  - {name: b, input: x, reconnect: {first: 9s, most: 1s}}
  - {name: b, input: x, input: y}
  - {input: x}
  - {name: d, input: "demo:"}
  - {name: e, input: "demo:"}
  - {name: c, input: x, video: false, audio: false, open_timeout: 0s}
webhooks: [{url: ftp://x}, {form: native}]
)");
    for (const char* const mistake :
         {"f.yaml:1: listen: must be an address",
          "f.yaml:2: lsten: unknown key; use one of listen,",
          "f.yaml:4: defaults.rules.blck: unknown key",
          "f.yaml:4: defaults.rules.black.min: must be a length",
          "f.yaml:4: defaults.rules.black.severity: must be one of warning, critical",
          "f.yaml:4: defaults.rules.mute: must be on, off",
          "f.yaml:5: defaults.labels.stream: this label",
          "f.yaml:5: defaults.labels.9x: a label's name",
          "f.yaml:6: defaults.threads: must be a whole number",
          "f.yaml:8: streams[1].name: a name has",
          "f.yaml:8: streams[1]: standard input",
          "f.yaml:10: streams[2].reconnect: most, 1s, is less",
          "f.yaml:11: streams[3].input: is there twice",
          "f.yaml:11: streams[3]: another stream has the name b",
          "f.yaml:12: streams[4]: needs a name",
          "f.yaml:14: streams[6]: only one stream may be demo:",
          "f.yaml:15: streams[7]: video and audio are both false",
          "f.yaml:15: streams[7].open_timeout: must be at least 0.1s",
          "f.yaml:16: webhooks[1].url: must begin with http://",
          "f.yaml:16: webhooks[2]: needs a url"}) {
        EXPECT_THAT(mistakes, HasSubstr(mistake));
    }
    EXPECT_EQ(std::count(mistakes.begin(), mistakes.end(), '\n'), 20);
    EXPECT_THAT(mistakesIn(""), HasSubstr("f.yaml:1: must hold keys"));
    EXPECT_THAT(mistakesIn("listen: 127.0.0.1:1"), HasSubstr("needs streams"));
    EXPECT_THAT(mistakesIn("streams: {a: b}"), HasSubstr("streams: must be a list"));
    EXPECT_THAT(mistakesIn("a: [1\nb: 2"), HasSubstr("f.yaml:2: this is no YAML"));
}

TEST(Shard, EveryNameFallsToOneOfThem) {
    constexpr int kNames = 3000;
    std::vector<int> taken(3);
    for (int i = 0; i < kNames; ++i) {
        int takers = 0;
        for (size_t shard = 0; shard < taken.size(); ++shard) {
            const bool takes = zel_monitor::Shard{shard, taken.size()}.takes("channel-" + std::to_string(i));
            taken[shard] += takes ? 1 : 0;
            takers += takes ? 1 : 0;
        }
        ASSERT_EQ(takers, 1);
    }
    EXPECT_THAT(taken, testing::Each(testing::AllOf(testing::Gt(850), testing::Lt(1150))));
    ASSERT_TRUE(zel_monitor::parseShard("3/3"));
    EXPECT_EQ(zel_monitor::parseShard("3/3")->index, 2U);
    for (const char* const wrong : {"0/3", "4/3", "1", "1/", "/3", "1/0", "a/3", "1/3x", "-1/3", ""}) {
        EXPECT_FALSE(zel_monitor::parseShard(wrong)) << wrong;
    }
}

TEST(ShownUrl, KeepsSecretsToItself) {
    using zel_monitor::shownUrl;
    EXPECT_EQ(shownUrl("rtsp://me:secret@host:554/a?token=x"), "rtsp://host:554/a");
    EXPECT_EQ(shownUrl("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(shownUrl("rtmp://me@host"), "rtmp://host");
    EXPECT_EQ(shownUrl("/clips/a?b.mp4"), "/clips/a?b.mp4");
}

}  // namespace
