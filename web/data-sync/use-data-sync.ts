import { useEffect } from "react";
import { useAuthStore } from "../account";
import { setLocalEventPublisher } from "../workspace";
import { dataSyncLink, type DataSyncLink } from "./link";
import type { DataSyncSink } from "./events";
import { createDataSyncSink } from "./sink";

/** Starts the link with a fresh sink; the returned function tears both down. */
export function startDataSync(
  link: DataSyncLink = dataSyncLink,
  sink = createDataSyncSink(),
): () => void {
  link.connect(sink);
  setLocalEventPublisher((event) => link.publish(event));
  return () => {
    setLocalEventPublisher(null);
    link.disconnect();
  };
}

/** The main window's link, built again at each change of the access token. */
export function useDataSync(
  link: DataSyncLink = dataSyncLink,
  makeSink: () => DataSyncSink = createDataSyncSink,
): void {
  const accessToken = useAuthStore((state) => state.accessToken);
  useEffect(() => startDataSync(link, makeSink()), [accessToken, link, makeSink]);
}
