/** History links of documents are not built yet: a deleted document has none to drop. */
export async function unlinkDeletedDocument(_documentId: string): Promise<void> {}
