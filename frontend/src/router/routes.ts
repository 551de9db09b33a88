import type { RouteRecordRaw } from 'vue-router'
import HomeView from '@/home/HomeView.vue'

// Home comes with the page; every other view is its own piece, fetched the
// first time its route is entered.
export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'Home', component: HomeView },
  { path: '/macros', name: 'Macros', component: () => import('@/macros/MacroEditorView.vue') },
  { path: '/macros/editor', redirect: '/macros' },
  { path: '/scheduler', name: 'Scheduler', component: () => import('@/scheduler/SchedulerView.vue') },
  { path: '/marketplace', name: 'Marketplace', component: () => import('@/marketplace/MarketplaceView.vue') },
  { path: '/history', name: 'History', component: () => import('@/history/HistoryView.vue') },
  { path: '/help', name: 'HelpTutorials', component: () => import('@/help/HelpTutorialsView.vue') },
  { path: '/settings', name: 'Settings', component: () => import('@/settings/SettingsView.vue') },
]

// Views whose building and unbuilding is most of the time a route change to them or away
// takes: built once and kept, out of the document, while another view is shown. Each
// starts every visit as a fresh one would: its dialogs closed, its data read anew, its
// timers and listeners running only while it is shown (services/visits.ts, onActivated).
export const KEPT_VIEWS = ['HomeView', 'MacroEditorView', 'SchedulerView', 'MarketplaceView', 'HelpTutorialsView']
