/** History records and document links: nothing is linked until they land. */
export interface RecordDocumentLink {
  documentId: string;
  documentTitle: string;
  activityId?: string;
  kind: string;
  summary: string;
  createdAt?: string;
}

export async function linkRecordToDocument(
  _recordId: string,
  _link: RecordDocumentLink,
): Promise<void> {}

/** The history client's record update; the history is not built yet. */
export const mainHistoryClient = {
  async updateEntry(
    _recordId: string,
    _update: { finalText: string; mode: string },
  ): Promise<void> {},
};
