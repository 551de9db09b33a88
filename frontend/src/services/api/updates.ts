// The update family: looking for a newer Velto and installing it.
import { invoke } from '@/shell'

export interface UpdateInfo {
  version: string
  currentVersion?: string
  notes?: string
  date?: string
}

/** Null when Velto is up to date. */
export function checkForUpdate(): Promise<UpdateInfo | null> {
  return invoke<UpdateInfo | null>('check_for_update')
}

/** Refused with "executions_running" while macros run; on success Velto restarts. */
export function installUpdate(): Promise<null> {
  return invoke<null>('install_update')
}
