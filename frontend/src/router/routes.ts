import type { RouteRecordRaw } from 'vue-router'
import HomeView from '@/views/home/HomeView.vue'

// Home comes with the page; every other view is its own piece, fetched the
// first time its route is entered.
export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'Home', component: HomeView },
  { path: '/macros', name: 'Macros', component: () => import('@/views/macros/MacroEditorView.vue') },
  { path: '/macros/editor', redirect: '/macros' },
  { path: '/scheduler', name: 'Scheduler', component: () => import('@/views/scheduler/SchedulerView.vue') },
  { path: '/marketplace', name: 'Marketplace', component: () => import('@/views/marketplace/MarketplaceView.vue') },
  { path: '/history', name: 'History', component: () => import('@/views/history/HistoryView.vue') },
  { path: '/help', name: 'HelpTutorials', component: () => import('@/views/help/HelpTutorialsView.vue') },
  { path: '/settings', name: 'Settings', component: () => import('@/views/settings/SettingsView.vue') },
]
