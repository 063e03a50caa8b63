// Sizes and positions in logical pixels (independent of the screen's scale) and physical
// pixels (the screen's own). physical = logical × scale factor.

export class LogicalSize {
  readonly type = "Logical";
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
  toPhysical(scaleFactor: number): PhysicalSize {
    return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
  }
  toJSON() {
    return { Logical: { width: this.width, height: this.height } };
  }
}

export class PhysicalSize {
  readonly type = "Physical";
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
  toLogical(scaleFactor: number): LogicalSize {
    return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
  }
  toJSON() {
    return { Physical: { width: this.width, height: this.height } };
  }
}

export class LogicalPosition {
  readonly type = "Logical";
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
  toPhysical(scaleFactor: number): PhysicalPosition {
    return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
  }
  toJSON() {
    return { Logical: { x: this.x, y: this.y } };
  }
}

export class PhysicalPosition {
  readonly type = "Physical";
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
  toLogical(scaleFactor: number): LogicalPosition {
    return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
  }
  toJSON() {
    return { Physical: { x: this.x, y: this.y } };
  }
}

export type Size = LogicalSize | PhysicalSize;
export type Position = LogicalPosition | PhysicalPosition;
