// The update family: looking for a newer Velto and installing it.
import { invoke } from '@/shell'

export interface UpdateInfo {
  version: string
  currentVersion?: string
  /** Trimmed release notes; null when there are none. */
  notes?: string | null
  /** Publication date and time (RFC 3339); null when not published. */
  date?: string | null
}

/** Null when Velto is up to date. */
export function checkForUpdate(): Promise<UpdateInfo | null> {
  return invoke<UpdateInfo | null>('check_for_update')
}

/** Refused with "executions_running" while macros run; on success Velto restarts. */
export function installUpdate(): Promise<null> {
  return invoke<null>('install_update')
}
