// shapelist.h - a list of shapes, the C++ half of the bundled example.
#ifndef SHAPELIST_H
#define SHAPELIST_H

#include <vector>

/// <summary>How a list keeps its shapes in order.</summary>
enum TSortOrder { soNone, soByArea, soByName };

/// <summary>Holds shapes and draws them in order.</summary>
/// <remarks>The list does not own its shapes.</remarks>
class TShapeList : public TObject
{
private:
    std::vector<TShape*> FItems;
    TSortOrder FOrder;
    int __fastcall GetCount();

public:
    /// <summary>Creates an empty list.</summary>
    __fastcall TShapeList();
    /// <summary>Adds a shape and returns its index.</summary>
    /// <param name="Shape">The shape to add.</param>
    int __fastcall Add(TShape* Shape);
    /// <summary>Removes every shape.</summary>
    void __fastcall Clear();
    /// <summary>Number of shapes in the list.</summary>
    __property int Count = {read=GetCount};
    /// <summary>The order of the shapes.</summary>
    __property TSortOrder Order = {read=FOrder, write=FOrder};
};

/// <summary>Total area of all shapes in a list.</summary>
double TotalArea(TShapeList* List);

#endif
