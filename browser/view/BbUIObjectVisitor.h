// The visitor of the UI object tree. An object's Accept calls the slot of its class; each slot's
// default forwards to a more general one (a button's to VisitButton, every leaf's finally to
// VisitObject), so a visitor overrides only the slots it cares about and an override of a general
// slot also sees every class that forwards to it. Composites call their own slot and then pass
// the visitor to each child in order: a visitor sees a tree in pre-order, composites included.
// Visitors are short-lived values of one pass, used on the thread that runs the pass.
#pragma once

class BbUIObject;
class BbUIObjectButton;
class BbUIObjectButtonMonth;
class BbUIObjectButtonRegisteredFolder;
class BbUIObjectButtonTreeNodeExpand;
class BbUIObjectButtonYear;
class BbUIObjectComposite;
class BbUIObjectContents;
class BbUIObjectContentsMeta;
class BbUIObjectContentsWithMetas;
class BbUIObjectDay;
class BbUIObjectGroup;
class BbUIObjectMonth;
class BbUIObjectTreeNode;
class BbUIObjectWidget;
class BbUIObjectYear;

class BbUIObjectVisitor {
  public:
    virtual ~BbUIObjectVisitor();

    virtual void VisitGroup(BbUIObjectGroup* object);                                // Object
    virtual void VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object);  // Object
    virtual void VisitTreeNode(BbUIObjectTreeNode* object);                          // Composite
    virtual void VisitReserved(BbUIObjectButton* object);                            // Button
    virtual void VisitButtonMonth(BbUIObjectButtonMonth* object);                    // Button
    virtual void VisitButtonYear(BbUIObjectButtonYear* object);                      // Button
    virtual void VisitButtonRegisteredFolder(BbUIObjectButtonRegisteredFolder* object);  // Button
    virtual void VisitButton(BbUIObjectButton* object);                                  // Object
    virtual void VisitDay(BbUIObjectDay* object);                                        // Object
    virtual void VisitMonth(BbUIObjectMonth* object);                          // Composite
    virtual void VisitYear(BbUIObjectYear* object);                            // Composite
    virtual void VisitWidget(BbUIObjectWidget* object);                        // Object
    virtual void VisitContentsMeta(BbUIObjectContentsMeta* object);            // Contents
    virtual void VisitContentsWithMetas(BbUIObjectContentsWithMetas* object);  // Contents
    virtual void VisitContents(BbUIObjectContents* object);                    // Object
    virtual void VisitComposite(BbUIObjectComposite* object);                  // Object
    // The end of every forwarding chain: does nothing.
    virtual void VisitObject(BbUIObject* object);
};
