// DescribedView: implemented by a view that adds facts of its own to its line in a view-tree
// description (ViewTreeDescription asks every component it walks whether it is one). The facts are
// what the view keeps and draws beyond the framework's own component state.
// Called on the message thread; must not change the view.
#ifndef GUI_VIEWS_DESCRIBEDVIEW_H
#define GUI_VIEWS_DESCRIBEDVIEW_H

#include "gui/views/ViewFacts.h"

class DescribedView {
 public:
  virtual ~DescribedView() = default;
  virtual void describeFacts(ViewFacts& facts) const = 0;
};

#endif
