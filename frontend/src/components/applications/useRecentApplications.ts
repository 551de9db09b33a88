// The applications the user picked lately, newest first, kept in a store file
// so every window and every start sees them.
import { computed, ref } from 'vue'
import { recentApplicationsStore, type RecentApplication } from '@/services/keyValueStore'
import { useErrorLog } from '@/services/errorLog'
import { formatTimeAgo } from '@/services/time'
import { t } from '@/i18n'

export const RECENT_APPLICATIONS_LIMIT = 10

const list = ref<RecentApplication[]>([])
let loaded = false
let loading: Promise<void> | undefined

function loadRecentApplications(): Promise<void> {
  if (loaded) return Promise.resolve()
  if (!loading) {
    loading = recentApplicationsStore
      .get()
      .then((stored) => {
        list.value = stored
      })
      // Reading falls back to an empty list by itself; either way it counts as loaded.
      .finally(() => {
        loaded = true
        loading = undefined
      })
  }
  return loading
}

/** The list after one more use of `processName` at `now`. */
export function withUsage(
  current: readonly RecentApplication[],
  processName: string,
  now: number,
): RecentApplication[] {
  return [{ processName, lastUsed: now }, ...current.filter((entry) => entry.processName !== processName)].slice(
    0,
    RECENT_APPLICATIONS_LIMIT,
  )
}

async function recordUsage(processName: string): Promise<void> {
  await loadRecentApplications()
  list.value = withUsage(list.value, processName, Date.now())
  try {
    await recentApplicationsStore.set(list.value)
  } catch (error) {
    useErrorLog().logError('RecentApplications', error)
  }
}

const recentApplications = computed(() => [...list.value].sort((a, b) => b.lastUsed - a.lastUsed))

function getLastUsed(processName: string): number | undefined {
  return list.value.find((entry) => entry.processName === processName)?.lastUsed
}

function formatLastUsed(lastUsed: number): string {
  return formatTimeAgo(lastUsed, (key, named) => t(key, named ?? {}))
}

export function useRecentApplications() {
  return { recentApplications, loadRecentApplications, recordUsage, getLastUsed, formatLastUsed }
}

/** Forgets the loaded list (tests start from a fresh page). */
export function resetRecentApplications(): void {
  list.value = []
  loaded = false
  loading = undefined
}
