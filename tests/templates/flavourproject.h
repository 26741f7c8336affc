// Test support for the HTML flavour: one small project in all four trees.
//
//   class/topic tree        hierarchy          contents
//   TB  (UnitB, <- TA)      TB                 TB
//     Properties: Color       TC                 TC
//     Methods: Create,                             TN (NoHelp)
//              operator<  TN                   Intro (heading)
//   TC  (unitc, <- TB)      Globals              Globals
//     Properties: Color (inherited)
//     Methods: Paint
//   Globals
//     Methods: DoIt (UnitB)
//   TN<T>  (UnitB, NoHelp)
//
// The reference hierarchy (lib.trv) holds Lib.TA with Caption, Owner
// (inherited), Show and paint.  Group and member nodes of TB and TC have twins
// under their classes in the hierarchy.  TB belongs to the topic group
// "Drawing", which holds "TC.Paint" and "TB".
#pragma once

#include <memory>
#include <string>

#include "model/vclhierarchy.h"
#include "model/topicgroups.h"
#include "recording.h"

namespace qv::testing_templates {

struct FlavourProject {
  FlavourProject() {
    TB = AddTopic(topics, nullptr, "TB", KindClass, "UnitB");
    Topic(TB)->DerivedFrom = "TA";
    TBProps = AddTopic(topics, TB, "Properties", KindProperty);
    TBColor = AddTopic(topics, TBProps, "Color", KindProperty);
    TBMethods = AddTopic(topics, TB, "Methods", KindMethod);
    TBCreate = AddTopic(topics, TBMethods, "Create", KindMethod);
    TBLess = AddTopic(topics, TBMethods, "operator<", KindMethod);
    TC = AddTopic(topics, nullptr, "TC", KindClass, "unitc");
    Topic(TC)->DerivedFrom = "TB";
    TCProps = AddTopic(topics, TC, "Properties", KindProperty);
    TCColor = AddTopic(topics, TCProps, "Color", KindProperty);
    Topic(TCColor)->Inherited = 1;
    TCMethods = AddTopic(topics, TC, "Methods", KindMethod);
    TCPaint = AddTopic(topics, TCMethods, "Paint", KindMethod);
    Topic(TCPaint)->Protected = 1;
    Globals = AddTopic(topics, nullptr, "Globals", KindClass);
    GlobMethods = AddTopic(topics, Globals, "Methods", KindMethod);
    DoIt = AddTopic(topics, GlobMethods, "DoIt", KindMethod, "UnitB");
    TN = AddTopic(topics, nullptr, "TN<T>", KindClass, "UnitB");
    Topic(TN)->NoHelp = 1;

    hTB = Twin(hierarchy, nullptr, TB);
    Twin(hierarchy, Twin(hierarchy, hTB, TBProps), TBColor);
    TTreeNode* hm = Twin(hierarchy, hTB, TBMethods);
    Twin(hierarchy, hm, TBCreate);
    Twin(hierarchy, hm, TBLess);
    hTC = Twin(hierarchy, hTB, TC);
    Twin(hierarchy, Twin(hierarchy, hTC, TCProps), TCColor);
    Twin(hierarchy, Twin(hierarchy, hTC, TCMethods), TCPaint);
    Twin(hierarchy, nullptr, TN);
    Twin(hierarchy, nullptr, Globals);
    for (TTreeNode* n = hierarchy.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      NodeSection(n)->HierarchyNode = n;

    cTB = Twin(contents, nullptr, TB);
    cTC = Twin(contents, cTB, TC);
    cTN = Twin(contents, cTC, TN);
    contents.Items.AddChild(nullptr, "Intro");
    cGlobals = Twin(contents, nullptr, Globals);
    for (TTreeNode* n : {cTB, cTC, cTN, cGlobals}) NodeSection(n)->ContentsNode = n;

    Topic(TB)->TopicGroups = "Drawing";
    ReadTopicGroupLine(groups, "Drawing=TC.Paint;TB");
  }

  static TTreeNode* Twin(TTreeView& tree, TTreeNode* parent, TTreeNode* of) {
    TTreeNode* node = tree.Items.AddChild(parent, of->Text());
    node->SetTwin(of);
    return node;
  }

  TTreeView topics{"topics"};
  TTreeView hierarchy{"hierarchy"};
  TTreeView contents{"contents"};
  TTopicGroupList groups;
  TTreeNode *TB, *TBProps, *TBColor, *TBMethods, *TBCreate, *TBLess;
  TTreeNode *TC, *TCProps, *TCColor, *TCMethods, *TCPaint;
  TTreeNode *Globals, *GlobMethods, *DoIt, *TN;
  TTreeNode *hTB, *hTC;
  TTreeNode *cTB, *cTC, *cTN, *cGlobals;
};

// The reference hierarchy of lib.trv, loaded into the global hierarchy for
// the length of a test.
struct ReferenceHierarchy {
  TTreeView tree{"reference"};
  ReferenceHierarchy() { ClassHierarchy.Tree = &tree; }
  ~ReferenceHierarchy() {
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = nullptr;
  }
  ReferenceHierarchy(const ReferenceHierarchy&) = delete;
  ReferenceHierarchy& operator=(const ReferenceHierarchy&) = delete;
  static std::string File() { return std::string(QV_FIXTURES_DIR) + "/templates/flavour/lib.trv"; }
  TTreeNode* Class() const { return tree.Items.GetFirstNode(); }
  TTreeNode* Member(const std::string& name) const {
    for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      if (n->Level() == 2 && n->Text() == name) return n;
    return nullptr;
  }
};

}  // namespace qv::testing_templates
