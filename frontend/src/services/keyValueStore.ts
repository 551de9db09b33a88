// The shell's key-value store files as the page uses them: reading never
// fails (it falls back), writing saves the file and lets errors through.
import { loadStore, type ShellStore } from '@/shell'

export class KeyValueStore {
  private readonly stores = new Map<string, Promise<ShellStore>>()

  private open(file: string): Promise<ShellStore> {
    let store = this.stores.get(file)
    if (!store) {
      store = loadStore(file)
      // A file that failed to load is tried again next time.
      store.catch(() => this.stores.delete(file))
      this.stores.set(file, store)
    }
    return store
  }

  async get<T>(file: string, key: string, fallback: T): Promise<T> {
    try {
      const value = await (await this.open(file)).get<T>(key)
      return value === null || value === undefined ? fallback : value
    } catch {
      return fallback
    }
  }

  async set(file: string, key: string, value: unknown): Promise<void> {
    const store = await this.open(file)
    await store.set(key, value)
    await store.save()
  }
}

export const keyValueStore = new KeyValueStore()

export interface RecentApplication {
  processName: string
  /** Milliseconds since the epoch. */
  lastUsed: number
}

export const RECENT_APPLICATIONS_FILE = 'recent-applications.json'
export const RECENT_APPLICATIONS_KEY = 'recent-applications'

function isRecentApplication(value: unknown): value is RecentApplication {
  const entry = value as RecentApplication
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof entry.processName === 'string' &&
    typeof entry.lastUsed === 'number'
  )
}

export const recentApplicationsStore = {
  /** Newest first; an absent file, key or unreadable content is an empty list. */
  async get(): Promise<RecentApplication[]> {
    const stored = await keyValueStore.get<unknown>(RECENT_APPLICATIONS_FILE, RECENT_APPLICATIONS_KEY, [])
    return Array.isArray(stored) ? stored.filter(isRecentApplication) : []
  },
  set(list: RecentApplication[]): Promise<void> {
    return keyValueStore.set(RECENT_APPLICATIONS_FILE, RECENT_APPLICATIONS_KEY, list)
  },
}
