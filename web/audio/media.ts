// Opening the microphone and the shared computer sound with the page's media API.

export const MEDIA_TEXTS = {
  unavailable: "Micro indisponible dans ce contexte (navigateur ou fenêtre non sécurisée)",
} as const;

export const micConstraints: MediaTrackConstraints = {
  channelCount: 1,
  sampleRate: 16_000,
  echoCancellation: false,
  noiseSuppression: true,
  autoGainControl: true,
};

export function isDeviceNotFoundError(error: unknown): boolean {
  const name = (error as { name?: unknown } | null)?.name;
  return name === "OverconstrainedError" || name === "NotFoundError";
}

function defaultMedia(): MediaDevices | undefined {
  return typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
}

/** The asked-for microphone, else the default one with our constraints, else any audio. */
export async function openMicrophone(
  deviceId?: string | null,
  media: MediaDevices | undefined = defaultMedia(),
): Promise<MediaStream> {
  if (!media?.getUserMedia) throw new Error(MEDIA_TEXTS.unavailable);
  const attempts: MediaStreamConstraints[] = [];
  if (deviceId) attempts.push({ audio: { ...micConstraints, deviceId: { exact: deviceId } } });
  attempts.push({ audio: { ...micConstraints } }, { audio: true });
  let last: unknown;
  for (const [index, constraints] of attempts.entries()) {
    try {
      const stream = await media.getUserMedia(constraints);
      if (index > 0)
        console.warn(
          `[audio] micro demandé introuvable, bascule sur le périphérique par défaut (tentative ${index + 1}/${attempts.length}).`,
        );
      return stream;
    } catch (error) {
      if (!isDeviceNotFoundError(error)) throw error;
      last = error;
    }
  }
  throw last;
}

/** The computer's sound through a screen share with audio, or null. */
export async function openSystemAudio(
  media: MediaDevices | undefined = defaultMedia(),
): Promise<MediaStream | null> {
  if (!media?.getDisplayMedia) return null;
  try {
    const stream = await media.getDisplayMedia({
      video: { width: 16, height: 16, frameRate: 1 },
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      systemAudio: "include",
      selfBrowserSurface: "exclude",
      monitorTypeSurfaces: "include",
    } as DisplayMediaStreamOptions);
    for (const track of stream.getVideoTracks()) track.stop();
    if (stream.getAudioTracks().length === 0) {
      for (const track of stream.getTracks()) track.stop();
      return null;
    }
    return stream;
  } catch {
    return null;
  }
}

/** One line for the logs about a stream's first audio track. */
export function audioTrackSummary(stream: MediaStream): string {
  const track = stream.getAudioTracks()[0];
  if (!track) return "aucun track audio";
  const settings = track.getSettings?.() ?? {};
  return (
    `« ${track.label || "?"} » muted=${track.muted} enabled=${track.enabled} readyState=${track.readyState}` +
    ` deviceId=${settings.deviceId ?? "?"} sampleRate=${settings.sampleRate ?? "?"} channels=${settings.channelCount ?? "?"}`
  );
}
