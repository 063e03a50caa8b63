import { currentDeviceKind } from "../../shared/platform";
import { Button, cn, Icon } from "../../shared/ui";
import { useCaretContextStore } from "./caret-context-store";
import { reclaimAccountRoom } from "./device-sync";
import { useDevicePresenceStore } from "./presence";
import { DEVICE_SYNC_TEXTS as T } from "./texts";

function Chip({ children }: { children: string }) {
  return (
    <span className="rounded-full bg-secondary px-2 py-0.5 text-xs text-secondary-foreground">
      {children}
    </span>
  );
}

export interface PeerStatusTagsProps {
  showSync?: boolean;
  showCaret?: boolean;
}

/** What this page is in step with, and whether the computer sees text at its caret. */
export function PeerStatusTags({ showSync = true, showCaret = true }: PeerStatusTagsProps) {
  const hostKind = useDevicePresenceStore((s) => s.hostKind);
  const hostPresent = useDevicePresenceStore((s) => s.hostPresent);
  const detected = useCaretContextStore((s) => s.detected);
  const kind = currentDeviceKind();
  const tags: string[] = [];
  if (showSync && kind !== "desktop") {
    if (hostKind === "desktop") tags.push(T.syncedDesktop);
    else if (hostKind === "web") tags.push(T.syncedWeb);
    else if (kind === "mobile" && hostPresent) tags.push(T.hostOnline);
  }
  if (showCaret && detected) tags.push(T.caretDetected);
  if (tags.length === 0) return null;
  return (
    <span className="flex flex-wrap items-center gap-1">
      {tags.map((tag) => (
        <Chip key={tag}>{tag}</Chip>
      ))}
    </span>
  );
}

/** The text the computer sees at its caret, as a phone shows it. */
export function HostCaretPanel({ compact = false }: { compact?: boolean }) {
  const detected = useCaretContextStore((s) => s.detected);
  const app = useCaretContextStore((s) => s.app);
  const preview = useCaretContextStore((s) => s.preview);
  if (!detected) return null;
  return (
    <div className={cn("flex min-w-0 items-center gap-2 text-sm", compact ? "" : "p-2")}>
      <Icon icon="fa-i-cursor" />
      <span className="truncate">
        {app ? T.caretDetectedIn + app : T.caretDetected}
        {preview ? ` — ${preview}` : null}
      </span>
    </div>
  );
}

/** The layout's line on the account's other devices, and the eviction banner. */
export function DevicePresenceBar() {
  const superseded = useDevicePresenceStore((s) => s.superseded);
  const connected = useDevicePresenceStore((s) => s.connected);
  const hostPresent = useDevicePresenceStore((s) => s.hostPresent);
  const mobilePresent = useDevicePresenceStore((s) => s.mobilePresent);
  const detected = useCaretContextStore((s) => s.detected);
  const kind = currentDeviceKind();

  if (superseded) {
    return (
      <div
        role="alert"
        className="flex items-center gap-3 bg-destructive px-4 py-2 text-sm text-destructive-foreground"
      >
        <span className="flex-1">{T.supersededBanner}</span>
        <Button size="sm" variant="outline" onClick={reclaimAccountRoom}>
          {T.reclaim}
        </Button>
      </div>
    );
  }
  if (kind === "mobile") {
    const label = hostPresent ? T.hostOnline : connected ? T.hostOffline : null;
    if (!label && !detected) return null;
    return (
      <div className="flex flex-wrap items-center gap-2 px-4 py-1 text-sm">
        <PeerStatusTags showCaret={!detected} />
        {label && !hostPresent ? <Chip>{label}</Chip> : null}
        {detected ? <HostCaretPanel compact /> : null}
      </div>
    );
  }
  if (!mobilePresent) return null;
  return (
    <div className="flex items-center gap-2 px-4 py-1 text-sm">
      <Icon icon="fa-mobile" />
      <span>{T.phoneOnline}</span>
      <PeerStatusTags />
    </div>
  );
}
