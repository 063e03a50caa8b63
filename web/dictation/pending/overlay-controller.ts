/** The overlay window's controller: nothing is shown on the overlay until it lands. */
export function syncOverlay(): void {}
export function emitOverlayLevel(_level: number): void {}
export function showOverlayError(_message: string): void {}
export function showOverlayNotice(_line: string): void {}
export function notifyOverlayModeSwitch(_mode: string): void {}
export async function showOverlayDeepTextIdle(_notice: unknown): Promise<void> {}
