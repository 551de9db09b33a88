import '@/styles/index.css'
import { bootstrap } from '@/bootstrap'

bootstrap().catch((err) => console.error('Failed to start the page:', err))
