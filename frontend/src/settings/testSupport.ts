// Mounting helpers for the view's tests: the real catalogues, a router over
// the page's history, and the fake shell with an in-memory settings table.
import { createRouter, createWebHistory, type Router } from 'vue-router'
import { defineComponent, h } from 'vue'
import { i18n, setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'

export interface SettingsShell {
  shell: FakeShell
  stored: Record<string, string>
}

export function installSettingsShell(
  stored: Record<string, string> = {},
  extra: Parameters<typeof installFakeShell>[0] = {},
): SettingsShell {
  const state = { ...stored }
  const shell = installFakeShell({
    ...extra,
    commands: {
      get_all_settings: () => ({ ...state }),
      get_setting: (args) => state[String(args.key)] ?? null,
      set_setting: (args) => {
        state[String(args.key)] = String(args.value)
        return null
      },
      get_all_global_variables: () => [],
      get_launch_at_startup: () => ({ enabled: false, minimized: false }),
      ...(extra.commands ?? {}),
    },
  })
  return { shell, stored: state }
}

const Blank = defineComponent({ render: () => h('div') })

export async function makeRouter(start: string[]): Promise<Router> {
  window.history.replaceState(null, '', '/')
  const router = createRouter({
    history: createWebHistory(),
    routes: [
      { path: '/', component: Blank },
      { path: '/macros', component: Blank },
      { path: '/settings', component: Blank },
    ],
  })
  for (const path of start) await router.push(path)
  await router.isReady()
  return router
}

export function plugins(router?: Router) {
  setLocale('fr')
  return router ? [i18n, router] : [i18n]
}
