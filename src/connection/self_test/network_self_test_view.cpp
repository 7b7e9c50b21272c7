/*
 * Shows a NetworkSelfTest as a column of rows and redraws them when its results change. Setup
 * makes the test and the rows, Start sets the test going, and a change only marks the view dirty,
 * so the next Update redraws once however many results changed. Restart and ShowVerdicts both drop
 * the old subscription before they replace or remove the test it belongs to.
 */
#include "connection/self_test/network_self_test_view.h"

#include <limits>
#include <string>

#include "connection/wizard/wizard_helpers.h"
#include "platform/engine/element.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/templates/theme.h"
#include "platform/ui/widgets/text.h"

namespace kx {

namespace {

constexpr char kRowTemplate[] = "wizard_check_row";
// The row with its advice (as the template has it), and without.
constexpr float kRowHeight = 236;
constexpr float kShortRowHeight = 150;

using Check = NetworkSelfTest::Check;
using Verdict = NetworkSelfTest::Verdict;

ui::Text* TextAt(Element* row, const char* name) {
  Element* child = row ? row->Find(name) : nullptr;
  return child ? child->GetComponent<ui::Text>() : nullptr;
}

const char* VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "success";
    case Verdict::Fail:
      return "danger";
    case Verdict::Running:
    case Verdict::NotApplicable:
      break;
  }
  return "textMuted";
}

}  // namespace

// Question and advice ids alternate: check 0 has 93510 and 93511, check 4 has 93518 and 93519. A
// sixth check would take 93520, which the self-test page already uses for its button.
int32_t NetworkSelfTestView::QuestionId(Check check) { return 93510 + 2 * static_cast<int32_t>(check); }
int32_t NetworkSelfTestView::AdviceId(Check check) { return 93511 + 2 * static_cast<int32_t>(check); }
int32_t NetworkSelfTestView::VerdictId(Verdict verdict) { return 93502 + static_cast<int32_t>(verdict); }

void NetworkSelfTestView::Setup(NetworkSelfTest::Sources sources, Element* column) {
  sources_ = std::move(sources);
  rows_.clear();
  MakeTest();
  if (!column) return;
  for (const NetworkSelfTest::Result& result : test_->Results()) {
    Element* row = ui::TemplateLibrary::Default().Instantiate(kRowTemplate, column);
    if (row) row->SetName(std::string("Check") + NetworkSelfTest::CheckName(result.check));
    // A row that could not be made is kept as null, so that an index into rows_ stays the index of
    // the check.
    rows_.push_back(row);
  }
}

void NetworkSelfTestView::MakeTest() {
  changed_.Reset();
  test_ = std::make_unique<NetworkSelfTest>(sources_);
  changed_ = test_->OnChanged.Subscribe([this] { dirty_ = true; });
  dirty_ = true;
}

void NetworkSelfTestView::Restart() {
  // A test still under way is left to finish, so repeated taps do not start further rounds.
  if (test_ && !test_->Finished()) return;
  MakeTest();
  // Before the component has started the new test only waits; Start then sets it going.
  if (started_) test_->Start();
}

void NetworkSelfTestView::Start() {
  started_ = true;
  if (test_) test_->Start();
}

void NetworkSelfTestView::Update() {
  if (test_) test_->Update();
  if (dirty_) Render();
}

double NetworkSelfTestView::IdleSeconds() const {
  // Zero asks for a frame now, infinity for none until something else changes.
  if (dirty_ || (test_ && test_->UpdateDue())) return 0;
  return std::numeric_limits<double>::infinity();
}

void NetworkSelfTestView::ShowVerdicts(const std::vector<Verdict>& verdicts) {
  // With the test gone and dirty_ cleared, later Updates leave these sample verdicts alone.
  changed_.Reset();
  test_.reset();
  dirty_ = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Rows beyond the given list show Running.
    RenderRow(rows_[i], static_cast<Check>(i), i < verdicts.size() ? verdicts[i] : Verdict::Running);
  }
}

void NetworkSelfTestView::Render() {
  dirty_ = false;
  if (!test_) return;
  const auto& results = test_->Results();
  for (size_t i = 0; i < results.size() && i < rows_.size(); ++i) RenderRow(rows_[i], results[i].check, results[i].verdict);
}

void NetworkSelfTestView::RenderRow(Element* row, Check check, Verdict verdict) {
  if (!row) return;
  if (ui::Text* question = TextAt(row, "Question")) question->SetText(wizard::Localized(QuestionId(check)));
  if (ui::Text* text = TextAt(row, "Verdict")) {
    text->SetText(wizard::Localized(VerdictId(verdict)));
    if (auto colour = ui::Theme::FindColor(VerdictColour(verdict))) text->SetColor(*colour);
  }
  // Only a failed check has advice; the others take less room.
  const bool failed = verdict == Verdict::Fail;
  if (ui::Text* advice = TextAt(row, "Advice")) advice->SetText(failed ? wizard::Localized(AdviceId(check)) : "");
  if (auto* layout = row->GetComponent<ui::LayoutElement>()) layout->SetMinHeight(failed ? kRowHeight : kShortRowHeight);
}

}  // namespace kx
