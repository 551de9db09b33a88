export function useErrorLog() {
  function logError(context: string, error: unknown): void {
    console.warn(`[${context}]`, error)
  }
  return { logError }
}
