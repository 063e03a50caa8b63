import { invoke } from "./core";
import { Window, currentWindowLabel } from "./window";

/** A window and the one web view that fills it; every window of the application is one. */
export class WebviewWindow extends Window {
  static override async getByLabel(label: string): Promise<WebviewWindow | null> {
    const labels = await invoke<string[]>("plugin:window|get_all_windows");
    return labels.includes(label) ? new WebviewWindow(label) : null;
  }
}

export function getCurrentWebviewWindow(): WebviewWindow {
  return new WebviewWindow(currentWindowLabel());
}

export async function getAllWebviewWindows(): Promise<WebviewWindow[]> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows");
  return labels.map((label) => new WebviewWindow(label));
}
