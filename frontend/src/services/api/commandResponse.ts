// The report of the commands that perform one action or one run.
export interface CommandResponse {
  success: boolean
  message: string
  action: string
  /** RFC 3339, UTC. */
  timestamp: string
  metadata: Record<string, unknown> | null
}
