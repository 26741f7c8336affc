unit Shapes;

{ Shapes: a small component library used as QuorvelDesk's bundled example. }

interface

uses
  Classes, Graphics;

type
  /// <summary>The kinds of shape a TShape can draw.</summary>
  TShapeKind = (skRectangle, skEllipse, skTriangle);

  /// <summary>Event fired after a shape has been resized.</summary>
  TResizeEvent = procedure(Sender: TObject; NewWidth, NewHeight: Integer) of object;

  /// <summary>Base class of every drawable shape.</summary>
  /// <remarks>Descendants override <see cref="Draw"/>.</remarks>
  TShape = class(TComponent)
  private
    FKind: TShapeKind;
    FWidth: Integer;
    FHeight: Integer;
    FOnResize: TResizeEvent;
    procedure SetWidth(Value: Integer);
  protected
    procedure DoResize; virtual;
  public
    /// <summary>Creates a shape owned by AOwner.</summary>
    constructor Create(AOwner: TComponent); override;
    /// <summary>Draws the shape on a canvas.</summary>
    /// <param name="Canvas">The canvas to draw on.</param>
    procedure Draw(Canvas: TCanvas); virtual; abstract;
    /// <summary>Returns the area covered by the shape.</summary>
    function Area: Double; virtual;
  published
    /// <summary>The kind of shape.</summary>
    property Kind: TShapeKind read FKind write FKind default skRectangle;
    /// <summary>Width in pixels.</summary>
    property Width: Integer read FWidth write SetWidth;
    /// <summary>Height in pixels.</summary>
    property Height: Integer read FHeight write FHeight;
    /// <summary>Occurs after the shape was resized.</summary>
    property OnResize: TResizeEvent read FOnResize write FOnResize;
  end;

  /// <summary>A circle: an ellipse of equal width and height.</summary>
  TCircle = class(TShape)
  public
    procedure Draw(Canvas: TCanvas); override;
    function Area: Double; override;
  end;

/// <summary>Returns a shape of the given kind.</summary>
function CreateShape(Kind: TShapeKind; AOwner: TComponent): TShape;

implementation

constructor TShape.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FWidth := 10;
  FHeight := 10;
end;

procedure TShape.SetWidth(Value: Integer);
begin
  if Value <> FWidth then
  begin
    FWidth := Value;
    DoResize;
  end;
end;

procedure TShape.DoResize;
begin
  if Assigned(FOnResize) then
    FOnResize(Self, FWidth, FHeight);
end;

function TShape.Area: Double;
begin
  Result := FWidth * FHeight;
end;

procedure TCircle.Draw(Canvas: TCanvas);
begin
  Canvas.Ellipse(0, 0, Width, Height);
end;

function TCircle.Area: Double;
begin
  Result := Pi * Sqr(Width / 2);
end;

function CreateShape(Kind: TShapeKind; AOwner: TComponent): TShape;
begin
  Result := TCircle.Create(AOwner);
  Result.Kind := Kind;
end;

end.
