import { Channel, invoke, Resource } from "../core";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
}

/** A release newer than the running version, found by check(). */
export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  async download(onEvent?: (event: DownloadEvent) => void): Promise<number> {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      return await invoke<number>("plugin:updater|download", { onEvent: channel, rid: this.rid });
    } finally {
      channel.close();
    }
  }

  install(bytesRid: number): Promise<void> {
    return invoke("plugin:updater|install", { updateRid: this.rid, bytesRid });
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      await invoke("plugin:updater|download_and_install", { onEvent: channel, rid: this.rid });
    } finally {
      channel.close();
    }
  }
}

/** The available update, or null when the running version is the latest. */
export async function check(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>("plugin:updater|check", {});
  return metadata ? new Update(metadata) : null;
}
