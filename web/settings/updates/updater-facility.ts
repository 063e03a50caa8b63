// The shell's self-update and relaunch facilities, loaded on first use: outside the desktop
// shell every wrapper does nothing.
import { isDesktopShell } from "../../shared/platform";

/** A release newer than the running version. */
export interface UpdateInfo {
  version: string;
}

type ShellClient = typeof import("../../shared/shell-client");

function shellClient(): Promise<ShellClient> {
  return import("../../shared/shell-client");
}

// The facility keeps each found release as a resource; once read, it is let go.
function release(update: { close(): Promise<void> }): void {
  update.close().catch(() => {});
}

export async function checkForUpdate(): Promise<UpdateInfo | null> {
  if (!isDesktopShell()) return null;
  const { updater } = await shellClient();
  const update = await updater.check();
  if (!update) return null;
  release(update);
  return { version: update.version };
}

export type DownloadProgress = (downloaded: number, total: number | null) => void;

/**
 * Checks again and installs what it finds. Resolves true once an update is installed, false when
 * the release was gone by then and nothing was installed.
 */
export async function downloadAndInstallUpdate(onProgress?: DownloadProgress): Promise<boolean> {
  if (!isDesktopShell()) return false;
  const { updater } = await shellClient();
  const update = await updater.check();
  if (!update) return false;
  let downloaded = 0;
  let total: number | null = null;
  try {
    await update.downloadAndInstall((event) => {
      if (event.event === "Started") {
        const length = event.data.contentLength;
        total = typeof length === "number" && length > 0 ? length : null;
      } else if (event.event === "Progress") {
        downloaded += event.data.chunkLength;
        onProgress?.(downloaded, total);
      }
    });
  } finally {
    release(update);
  }
  return true;
}

export async function relaunchApp(): Promise<void> {
  if (!isDesktopShell()) return;
  const { process } = await shellClient();
  await process.relaunch();
}

/** The product name and version of the running program (inside the shell only). */
export async function readAppInfo(): Promise<string> {
  const { invoke } = await shellClient();
  return invoke<string>("get_app_info");
}
