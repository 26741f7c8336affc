unit Shapes;

interface

uses Classes;

type
  { A shape that lives on a form. }
  TShape = class(TComponent)
  private
    FWidth: Integer;
  protected
    { Called after a change. }
    procedure Changed; virtual;
  public
    { Makes a shape. }
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
    { The area covered. }
    function Area: Double; virtual;
  published
    { Width in pixels. }
    property Width: Integer read FWidth write FWidth;
  end;

  { A round shape. }
  TCircle = class(TShape)
  protected
    procedure Changed; override;
  public
    function Area: Double; override;
  end;

  { A plain list of shapes. }
  TShapeList = class(TObject)
  public
    procedure Add(AShape: TShape);
    function Count: Integer;
  end;

  { A class with the implicit root. }
  TPlain = class
  public
    procedure Reset;
  end;

{ Makes a circle. }
function MakeCircle: TCircle;

implementation

end.
