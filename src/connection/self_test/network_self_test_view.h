// The self-test page's rows: one "wizard_check_row" per check of a
// NetworkSelfTest, named "Check" + the check's name, whose question, verdict
// and advice follow the test's results. The advice shows only under a
// failed check. The view owns its test, which starts with the view and is
// dropped with the page.
//
// A component on the page's root, set up by the page's builder; frame
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "connection/self_test/network_self_test.h"
#include "platform/engine/component.h"

namespace kx {

class Element;

class NetworkSelfTestView : public Component {
 public:
  // Adds the rows under `column`; the test starts at Start.
  void Setup(NetworkSelfTest::Sources sources, Element* column);
  // Runs every check again (the page's "check again" button).
  void Restart();
  const NetworkSelfTest* test() const { return test_.get(); }
  // Stops the test and shows these verdicts instead, in check order (the
  // gallery's samples of every state).
  void ShowVerdicts(const std::vector<NetworkSelfTest::Verdict>& verdicts);

  // Text ids of each check (question, advice) and of each verdict.
  static int32_t QuestionId(NetworkSelfTest::Check check);
  static int32_t AdviceId(NetworkSelfTest::Check check);
  static int32_t VerdictId(NetworkSelfTest::Verdict verdict);

  // A frame only for a result to show or a round that ended unreported.
  double IdleSeconds() const override;

 protected:
  void Start() override;
  void Update() override;

 private:
  void MakeTest();
  void Render();
  void RenderRow(Element* row, NetworkSelfTest::Check check, NetworkSelfTest::Verdict verdict);

  NetworkSelfTest::Sources sources_;
  std::unique_ptr<NetworkSelfTest> test_;
  std::vector<Element*> rows_;
  Subscription changed_;
  bool dirty_ = true;
  bool started_ = false;
};

}  // namespace kx
