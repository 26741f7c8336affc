// Names of the current topic when a member is inherited, and the unit of a
// global routine.
#include <gtest/gtest.h>

#include "recording.h"

namespace qv::testing_templates {
namespace {

// Two classes share a member name: Bar exists under both TBase and TDerived, while Baz exists only
// under TDerived. Each test picks the current member with Current() and then asks the engine for
// names.
class TopicNamesTest : public EngineFixture {
 protected:
  TopicNamesTest() {
    base = AddTopic(topics, nullptr, "TBase", KindClass, "BaseUnit");
    Topic(base)->Namespace = "BaseNs";
    TTreeNode* baseMethods = AddTopic(topics, base, "Methods", KindMethod);
    TTreeNode* baseBar = AddTopic(topics, baseMethods, "Bar", KindMethod);
    derived = AddTopic(topics, nullptr, "TDerived", KindClass, "DUnit");
    TTreeNode* derivedMethods = AddTopic(topics, derived, "Methods", KindMethod);
    bar = AddTopic(topics, derivedMethods, "Bar", KindMethod);
    baz = AddTopic(topics, derivedMethods, "Baz", KindMethod);
    // Both members are flagged as inherited, but only Bar has a counterpart in TBase. Baz is
    // therefore the case where the search for a declaring class comes up empty.
    Topic(bar)->Inherited = 1;
    Topic(baz)->Inherited = 1;

    // The project's class hierarchy: twins of the class/topic nodes.
    auto twin = [&](TTreeNode* parent, TTreeNode* topic) {
      TTreeNode* n = hierarchy.Items.AddChild(parent, topic->Text());
      // The link runs both ways, from hierarchy node to topic node and from topic data back to
      // hierarchy node.
      n->SetTwin(topic);
      Topic(topic)->HierarchyNode = n;
      return n;
    };
    TTreeNode* hBase = twin(nullptr, base);
    twin(twin(hBase, baseMethods), baseBar);
    // In the topic tree both classes are roots. Only this nesting under hBase makes TBase an
    // ancestor of TDerived.
    TTreeNode* hDerived = twin(hBase, derived);
    TTreeNode* hDerivedMethods = twin(hDerived, derivedMethods);
    twin(hDerivedMethods, bar);
    twin(hDerivedMethods, baz);

    engine.CurrentClass = derived;
  }
  // Sets the member node and its topic data together, so that the engine's two fields describe the
  // same member.
  void Current(TTreeNode* member) {
    engine.CurrentMember = member;
    engine.CurrentTopic = Topic(member);
  }

  TTreeView hierarchy{"hierarchy"};
  TTreeNode* base = nullptr;
  TTreeNode* derived = nullptr;
  TTreeNode* bar = nullptr;
  TTreeNode* baz = nullptr;
};

TEST_F(TopicNamesTest, InheritedMemberIsNamedAfterItsDeclaringClass) {
  Current(bar);
  EXPECT_EQ(engine.TopicClassName(derived, {}), "TBase");
  // The expected unit is empty: neither the DUnit passed in nor the BaseUnit held by TBase.
  EXPECT_EQ(engine.TopicUnitName("DUnit"), "");
  EXPECT_EQ(engine.TopicNamespace("DNs"), "BaseNs");
  // The upper-case spelling shows that the ancestor lookup ignores case.
  EXPECT_FALSE(engine.NotDeclaredInAncestors("BAR"));
  EXPECT_TRUE(engine.NotDeclaredInAncestors("Baz"));
  EXPECT_TRUE(engine.NotDeclaredInAncestors(""));
  EXPECT_EQ(log.Count(), 0);
}

TEST_F(TopicNamesTest, InheritedMemberWithoutDeclaringClass) {
  Current(baz);
  EXPECT_EQ(engine.TopicNamespace("DNs"), "");
  sPageOptions declaredOnly;
  // With IfDeclared an unresolved member gives an empty name and no log line. Without it the name
  // falls back to TDerived and the miss is logged.
  declaredOnly.IfDeclared = true;
  EXPECT_EQ(engine.TopicClassName(derived, declaredOnly), "");
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(engine.TopicClassName(derived, {}), "TDerived");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"No inherited parent found for TDerived.Baz"});

  log.Clear();
  Topic(baz)->HierarchyNode = nullptr;
  EXPECT_EQ(engine.TopicClassName(derived, {}), "TDerived.:XX:");
  EXPECT_EQ(engine.TopicClassName(nullptr, {}), "");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"No inherited parent found for ??",
                                                  "No inherited parent found for ??"}));
}

TEST_F(TopicNamesTest, PlainNamesAndGlobals) {
  // The first child of TDerived is its Methods node. The new topic is not flagged as inherited, so
  // the names passed in are expected back.
  Current(AddTopic(topics, derived->getFirstChild(), "Own<T>", KindMethod));
  sPageOptions link;
  link.Link = "TRUE";
  EXPECT_EQ(engine.TopicClassName(derived, link), "TDerived");
  engine.CurrentClassName = "A<B>";
  // With no class node the name comes from CurrentClassName, and the link form replaces "<" and
  // ">" with "_LT_" and "_GT_".
  EXPECT_EQ(engine.TopicClassName(nullptr, link), "A_LT_B_GT_");
  EXPECT_EQ(engine.TopicUnitName("U"), "U");
  EXPECT_EQ(engine.TopicNamespace("N"), "N");

  TTreeNode* globals = AddTopic(topics, nullptr, "Globals", KindClass);
  TTreeNode* routine = AddTopic(topics, AddTopic(topics, globals, "Methods", KindMethod), "DoIt",
                                KindMethod, "Util");
  Topic(routine)->Namespace = "Ns";
  engine.CurrentClass = globals;
  Current(routine);
  EXPECT_EQ(engine.TopicUnitName(""), "Util");
  EXPECT_EQ(engine.TopicNamespace(""), "Ns");
}

// Pages whose names differ in letter case only (a global "type" beside a
// method "Type") get files of their own, and every link names the same one.
TEST_F(TopicNamesTest, PageNamesDifferingInCaseOnlyStayApart) {
  // The order of the rows matters, because the first spelling keeps its plain name and later case
  // variants are numbered: Globals_Type, then Globals_type_2, then Globals_TYPE_3. A repeated
  // spelling gets its earlier name back, and the number goes before ".htm".
  const std::pair<const char*, const char*> cases[] = {
      {"Globals_Type", "Globals_Type"},         {"Globals_type.htm", "Globals_type_2.htm"},
      {"Globals_TYPE", "Globals_TYPE_3"},       {"Globals_Type.htm", "Globals_Type.htm"},
      {"Globals_type", "Globals_type_2"},       {"TList<T>", "TList_LT_T_GT_"},
      {"tlist<t>.htm", "tlist_LT_t_GT__2.htm"}, {"TFoo_operator <", "TFoo_operator__LT_"},
  };
  for (const auto& [name, page] : cases) EXPECT_EQ(engine.PageName(name), page) << name;
}

}  // namespace
}  // namespace qv::testing_templates
