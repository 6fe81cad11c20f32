#include "zelk/rpc/ZelkRpcEnvelopes.hpp"

#include <gtest/gtest.h>

#include "zelk/rpc/Peer.hpp"

namespace zelk::rpc {
namespace {

using testing::failureOf;
using In = ZelkRpcServerToClient<json::Value>;
using Out = ZelkRpcClientToServer<json::Value>;

// The names must stand in the order of the alternatives of In::Message, since index() picks one; a
// new alternative without a name here would read past the array.
std::string kindOf(const In::Message& m) {
  const char* names[] = {"Response", "Ask", "Log", "Stdout", "Stderr"};
  return names[m.index()];
}

TEST(ZelkRpcEnvelopes, ServerToClientLines) {
  struct Case {
    std::string line;
    std::string kind;
    std::string data;  // the payload written back as JSON
  };
  // The kind does not depend on the tag coming first, and the extra `id` is dropped. A Response
  // holds a pair whose first item tells a failure (0) from a result (1), or null when there is
  // neither.
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"Ask","data":{"$type":"PollStdin"}})", "Ask", R"({"$type":"PollStdin"})"},
           {R"({"data":{"$type":"PollStdin"},"$type":"Ask"})", "Ask", R"({"$type":"PollStdin"})"},
           {R"({"$type":"Ask","data":{"$type":"PollStdin"},"id":7})", "Ask", R"({"$type":"PollStdin"})"},
           {R"({"$type":"Response","data":[1,{"exitCode":0}]})", "Response", R"([1,{"exitCode":0}])"},
           {R"({"$type":"Response","data":[0,{"exceptions":[]}]})", "Response", R"([0,{"exceptions":[]}])"},
           {R"({"$type":"Response","data":null})", "Response", "null"},
           {R"({"$type":"Stdout","msg":{"$type":"Print","s":"abc"}})", "Stdout", R"({"$type":"Print","s":"abc"})"},
           {R"({"$type":"Stderr","msg":"Flush"})", "Stderr", R"("Flush")"},
           {R"({"$type":"Log","message":{"$type":"Warn","s":"abc"}})", "Log", R"({"$type":"Warn","s":"abc"})"},
       }) {
    In::Message m = json::read<In::Message>(c.line);
    EXPECT_EQ(kindOf(m), c.kind) << c.line;
    // Writing the payload back as JSON lets one string column cover every kind.
    std::string data = std::visit(
        [](const auto& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          // For a given type just one branch is compiled. An alternative without a branch would
          // make the lambda return void, and std::visit would not compile, as its results must all
          // have the same type.
          if constexpr (std::is_same_v<E, In::Ask>) return json::write(e.data);
          if constexpr (std::is_same_v<E, In::Response>) return json::write(e.data);
          if constexpr (std::is_same_v<E, In::Log>) return json::write(e.message);
          if constexpr (std::is_same_v<E, In::Stdout> || std::is_same_v<E, In::Stderr>) return json::write(e.msg);
        },
        m);
    EXPECT_EQ(data, c.data) << c.line;
  }
}

TEST(ZelkRpcEnvelopes, ReadFailures) {
  struct Case {
    std::string line;
    std::string failure;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"Ask"})", "$ | missing keys in dictionary: data at index 0"},
           {R"({"$type":"ask","data":{}})", "$ | invalid tag for tagged object: ask at index 0"},
           {R"({"$type":"zelk.rpc.ZelkRpcServerToClient.Ask","data":{}})",
            "$ | invalid tag for tagged object: zelk.rpc.ZelkRpcServerToClient.Ask at index 0"},
           {R"(["Ask",{"data":{}}])", "$ | expected dictionary got sequence at index 0"},
           {R"({"$type":"Response","data":[2,{}]})", "$['data'][0] | expected 0 or 1 got 2 at index 28"},
           {R"({"$type":"Response","data":{"exitCode":0}})",
            "$['data'] | expected sequence got dictionary at index 27"},
           {R"({"$type":"Response","data":[1]})", "$['data'] | expected 2 items in sequence, found 1 at index 27"},
           {R"({"$type":"Response","data":[0,{}]})",
            "$['data'][1] | missing keys in dictionary: exceptions at index 30"},
           {R"({"$type":"Stdout","msg":"Print"})", "$['msg'] | expected dictionary got string at index 24"},
           {R"("Ask")", "$ | expected dictionary got string at index 0"},
           {R"("Nothing")", "$ | invalid tag for tagged object: Nothing at index 0"},
       })
    EXPECT_EQ(failureOf([&] { json::read<In::Message>(c.line); }), c.failure) << c.line;
}

TEST(ZelkRpcEnvelopes, ClientToServerLines) {
  json::Value exit = json::parse(R"({"exitCode":0})");
  json::Value request = json::parse(R"({"$type":"RunCommand"})");
  EXPECT_EQ(json::write(Out::Message{Out::Ask{request}}), R"({"$type":"Ask","data":{"$type":"RunCommand"}})");
  // The right side of the Either becomes 1 and the left side, the failure, becomes 0, the same
  // numbers the server's lines use.
  EXPECT_EQ(json::write(Out::Message{Out::Response{json::Either<RpcThrowable, json::Value>::right(exit)}}),
            R"({"$type":"Response","data":[1,{"exitCode":0}]})");
  RpcThrowable failure{{{"K", std::nullopt, {}}}};
  EXPECT_EQ(json::write(Out::Message{Out::Response{json::Either<RpcThrowable, json::Value>::left(failure)}}),
            R"({"$type":"Response","data":[0,{"exceptions":[{"clsName":"K","msg":null,"stack":[]}]}]})");
}

}  // namespace
}  // namespace zelk::rpc
